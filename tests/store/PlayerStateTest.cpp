/*
 * Checks the rules that turn stored values into what the menus show, and those that change coins,
 * unlocked levels and owned rifles. The fixture keeps a store in a temporary folder: a test writes
 * raw values, calls a player_state function, and often reads the result through reopen() to see
 * that it reached the file. Tables of cases cover ordinary values, both ends of a range and
 * damaged data. The level and rifle counts belong to player_state and not to a store, so the last
 * fixture, which changes them, has to put them back for the tests that follow.
 */
#include "platform/store/PlayerState.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/store/TempDir.h"

namespace tl {
namespace {

namespace ps = player_state;

// Each test starts with an empty folder and a store already open on it.
class PlayerStateTest : public ::testing::Test {
 protected:
  Store& store() { return *store_; }
  // The old store is destroyed before the new one opens, so what is read afterwards comes from the
  // file and not from memory. A reference taken from store() earlier is dangling after this call.
  Store& reopen() {
    store_.reset();
    store_ = Store::open(dir_.path());
    return *store_;
  }

  // Declared before store_, so the folder exists when the store opens and is removed after the
  // store has closed.
  testing::TempDir dir_;
  std::unique_ptr<Store> store_ = Store::open(dir_.path());
};

TEST_F(PlayerStateTest, FreshInstall) {
  // Has to come before level_header(), which writes the missing key.
  ASSERT_FALSE(store().has_key(ps::kUnlocked));
  const ps::HeaderInfo h = ps::level_header(store());
  EXPECT_EQ(h.level_index, 0);
  EXPECT_EQ(h.number_text, "1");
  EXPECT_EQ(h.progress_text, "1/20");
  EXPECT_EQ(store().get_int(ps::kCoins), 0);
  // Rifle 0 is owned without a stored key; the others need one.
  EXPECT_TRUE(ps::gun_owned(store(), 0));
  for (int i = 1; i < ps::rifle_count(); ++i) EXPECT_FALSE(ps::gun_owned(store(), i)) << i;
  EXPECT_EQ(store().get_int(ps::kCurrentMission, 0), 0);
  EXPECT_EQ(ps::name_label(store(), "ENTER NAME"), "ENTER NAME");
  // The first menu leaves the key behind.
  EXPECT_TRUE(reopen().has_key(ps::kUnlocked));
  // The default of -1 tells a stored 0 from a key that is missing.
  EXPECT_EQ(store().get_int(ps::kUnlocked, -1), 0);
}

// One stored value and what level_header() makes of it. The value is limited for display without
// necessarily being rewritten: 500 counts as 20 unlocked and shows level index 19 as "20", yet the
// key keeps 500, while a stored -3 is replaced by 0.
struct HeaderCase {
  int stored;
  int unlocked;  // what the level list goes by
  int stored_after;
  int level_index;
  const char* number;
  const char* progress;
};

class PlayerStateHeaderTest : public PlayerStateTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PlayerStateHeaderTest, ShowsTheUnlockedLevel) {
  store().set_int(ps::kUnlocked, GetParam().stored);
  const ps::HeaderInfo h = ps::level_header(store());
  EXPECT_EQ(h.unlocked, GetParam().unlocked);
  EXPECT_EQ(h.level_index, GetParam().level_index);
  EXPECT_EQ(h.number_text, GetParam().number);
  EXPECT_EQ(h.progress_text, GetParam().progress);
  EXPECT_EQ(store().get_int(ps::kUnlocked), GetParam().stored_after);
}

INSTANTIATE_TEST_SUITE_P(Values, PlayerStateHeaderTest,
                         ::testing::Values(HeaderCase{0, 0, 0, 0, "1", "1/20"}, HeaderCase{4, 4, 4, 4, "5", "5/20"},
                                           HeaderCase{19, 19, 19, 19, "20", "20/20"},
                                           // every level done: stays on the last one
                                           HeaderCase{20, 20, 20, 19, "20", "20/20"},
                                           // damaged data: level 1 stays playable (and the first
                                           // menu's write mends the key), no level beyond the last
                                           HeaderCase{-3, 0, 0, 0, "1", "1/20"},
                                           HeaderCase{INT_MIN, 0, 0, 0, "1", "1/20"},
                                           HeaderCase{500, 20, 500, 19, "20", "20/20"}));

// Completing a level raises the stored value by one when that level is the newest unlocked one: 7
// with 7 gives 8, but 7 with 3 stays 7. A stored -4 counts as 0, so completing level index 0 gives
// 1.
struct CompletionCase {
  int unlocked;
  int completed;
  int expected;
};

class PlayerStateCompletionTest : public PlayerStateTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(PlayerStateCompletionTest, UnlocksOnlyFromTheNewestLevel) {
  store().set_int(ps::kUnlocked, GetParam().unlocked);
  ps::complete_level(store(), GetParam().completed);
  EXPECT_EQ(reopen().get_int(ps::kUnlocked), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, PlayerStateCompletionTest,
                         ::testing::Values(CompletionCase{7, 3, 7}, CompletionCase{7, 7, 8}, CompletionCase{19, 19, 20},
                                           CompletionCase{0, 0, 1}, CompletionCase{20, 19, 20},
                                           // not a level: nothing changes
                                           CompletionCase{19, 20, 19}, CompletionCase{5, -1, 5},
                                           // damaged data: no overflow, level 1 completes as on a fresh install
                                           CompletionCase{-4, 0, 1}, CompletionCase{INT_MAX, 19, INT_MAX}));

TEST_F(PlayerStateTest, SpendingNeedsTheWholePrice) {
  store().set_int(ps::kCoins, 1500);
  // One coin short is refused, and a refusal must leave the balance as it was.
  EXPECT_FALSE(ps::spend_coins(store(), 1501));
  EXPECT_EQ(store().get_int(ps::kCoins), 1500);
  // Subtracting a negative price would add coins, so it is refused too.
  EXPECT_FALSE(ps::spend_coins(store(), -100));
  EXPECT_EQ(store().get_int(ps::kCoins), 1500);
  EXPECT_TRUE(ps::spend_coins(store(), 1500));
  EXPECT_EQ(reopen().get_int(ps::kCoins), 0);
  // Spending the last coin stores 0 and does not remove the key.
  EXPECT_TRUE(store().has_key(ps::kCoins));
}

TEST_F(PlayerStateTest, RewardsAddUpAndNeverWrapNegative) {
  EXPECT_EQ(ps::add_coins(store(), 200), 200);
  EXPECT_EQ(ps::add_coins(store(), 35), 235);
  EXPECT_EQ(ps::add_coins(store(), -500), 235);
  EXPECT_EQ(reopen().get_int(ps::kCoins), 235);
  // Ten below the maximum, a reward of 200 would overflow an int; the sum stops at INT_MAX
  // instead.
  store().set_int(ps::kCoins, INT_MAX - 10);
  EXPECT_EQ(ps::add_coins(store(), 200), INT_MAX);
  EXPECT_EQ(ps::add_coins(store(), INT_MAX), INT_MAX);
  EXPECT_EQ(store().get_int(ps::kCoins), INT_MAX);
}

struct NameCase {
  int myname;
  int guest;
  const char* expected;
};

class PlayerStateNameTest : public PlayerStateTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PlayerStateNameTest, GuestWinsOverName) {
  store().set_text(ps::kAvatarName, "Ann");
  store().set_int(ps::kMyName, GetParam().myname);
  store().set_int(ps::kGuest, GetParam().guest);
  // The second argument is what the label falls back to when neither flag is exactly 1.
  EXPECT_EQ(ps::name_label(store(), "shown before"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, PlayerStateNameTest,
                         ::testing::Values(NameCase{0, 0, "shown before"}, NameCase{1, 0, "Ann"},
                                           NameCase{0, 1, "GUEST"}, NameCase{1, 1, "GUEST"},
                                           // only exactly 1 counts
                                           NameCase{2, 0, "shown before"}));

TEST_F(PlayerStateTest, GuestThenNamedProfileStillShowsGuest) {
  // The profile screen confirmed first with an empty name, later with a name.
  store().set_int(ps::kGuest, 1);
  store().set_int(ps::kMyName, 1);
  store().set_text(ps::kAvatarName, "Ann");
  // Nothing clears the guest flag when a name is stored, so both are 1 and guest wins. Asking for
  // the label leaves the flags as they are.
  EXPECT_EQ(ps::name_label(reopen(), ""), "GUEST");
  EXPECT_EQ(store().get_int(ps::kGuest), 1);
  EXPECT_EQ(store().get_int(ps::kMyName), 1);
}

TEST_F(PlayerStateTest, AvatarIndexStaysInsideTheList) {
  // The index is limited to 0 through count - 1, so 6 of 6 gives 5 and -1 gives 0. An empty list
  // has no valid index and gives -1, which a caller must check before indexing.
  const struct {
    int stored;
    int count;
    int expected;
  } cases[] = {{3, 6, 3}, {0, 6, 0}, {5, 6, 5}, {6, 6, 5}, {1000, 6, 5}, {-1, 6, 0}, {INT_MIN, 6, 0}, {2, 0, -1}};
  for (const auto& c : cases) {
    store().set_int(ps::kFace, c.stored);
    EXPECT_EQ(ps::face_index(store(), c.count), c.expected) << c.stored << " of " << c.count;
  }
}

TEST_F(PlayerStateTest, GunKeysMatchTheShop) {
  // An empty key means that nothing is stored for this index: rifle 0 needs no key, and indices
  // outside the list have none.
  EXPECT_EQ(ps::gun_key(0), "");
  EXPECT_EQ(ps::gun_key(1), "Gun1");
  EXPECT_EQ(ps::gun_key(9), "Gun9");
  EXPECT_EQ(ps::gun_key(10), "");
  EXPECT_EQ(ps::gun_key(-1), "");
  store().set_int(ps::gun_key(4), 1);
  EXPECT_TRUE(ps::gun_owned(reopen(), 4));
  EXPECT_FALSE(ps::gun_owned(store(), 10));
}

// A modder's data set of 21 levels and 11 rifles: the rules follow the counts the content
// layer tells them, and the stored keys stay the ones existing players already have.
class PlayerStateModdedCountsTest : public PlayerStateTest {
 protected:
  void SetUp() override { ps::set_content_counts(21, 11); }
  void TearDown() override { ps::set_content_counts(levels_before_, rifles_before_); }

  // Initialised when the fixture is constructed, which is before SetUp() changes the counts, so
  // TearDown() gets the earlier values.
  const int levels_before_ = ps::level_count();
  const int rifles_before_ = ps::rifle_count();
};

TEST_F(PlayerStateModdedCountsTest, HeaderCountsEveryLevel) {
  // With 21 levels a stored 19 is no longer the last one, and 20 is. Values past the end, 21 and
  // 99, stay at "21/21".
  const struct {
    int stored;
    const char* progress;
  } cases[] = {{0, "1/21"}, {19, "20/21"}, {20, "21/21"}, {21, "21/21"}, {99, "21/21"}};
  for (const auto& c : cases) {
    store().set_int(ps::kUnlocked, c.stored);
    EXPECT_EQ(ps::level_header(store()).progress_text, c.progress) << c.stored;
  }
}

TEST_F(PlayerStateModdedCountsTest, TheLastLevelUnlocksAndNothingPastIt) {
  store().set_int(ps::kUnlocked, 19);
  ps::complete_level(store(), 19);
  EXPECT_EQ(store().get_int(ps::kUnlocked), 20) << "level 20 is no longer the end";
  ps::complete_level(store(), 20);
  EXPECT_EQ(store().get_int(ps::kUnlocked), 21);
  EXPECT_EQ(ps::unlocked(store()), 21);
  ps::complete_level(store(), 21);
  EXPECT_EQ(store().get_int(ps::kUnlocked), 21) << "there is no level 22 to complete";
}

TEST_F(PlayerStateModdedCountsTest, TheEleventhRifleCanBeBought) {
  EXPECT_EQ(ps::gun_key(9), "Gun9") << "existing players' keys unchanged";
  EXPECT_EQ(ps::gun_key(10), "Gun10");
  EXPECT_EQ(ps::gun_key(11), "");
  store().set_int(ps::kCoins, 900);
  // The price equals the balance exactly, which is enough.
  EXPECT_TRUE(ps::buy_rifle(store(), 10, 900));
  EXPECT_TRUE(ps::gun_owned(reopen(), 10));
  EXPECT_EQ(store().get_int("Gun10"), 1);
  EXPECT_EQ(store().get_int(ps::kCoins), 0);
  // The balance is filled up again so that the refusal below can come from the index alone and not
  // from a lack of coins.
  store().set_int(ps::kCoins, 900);
  EXPECT_FALSE(ps::buy_rifle(store(), 11, 100)) << "no twelfth rifle";
  EXPECT_EQ(store().get_int(ps::kCoins), 900);
}

}  // namespace
}  // namespace tl
