// Several writes of one player action land together or not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "tests/store/TempDir.h"

namespace tl {
namespace {

namespace fs = std::filesystem;
namespace ps = player_state;
using testing::TempDir;

class StoreTransaction : public ::testing::Test {
 protected:
  std::unique_ptr<Store> open() { return Store::open(dir_.path()); }

  // Runs SQL on the file through a connection of its own, as another program would.
  void sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_.path() / Store::kFileName).c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "");
  }

  // The database refuses every write of `key`: a fault in the middle of a commit.
  void refuse_writes_of(const std::string& key) {
    sql("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = '" + key +
        "' BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
  }
  void stop_refusing() { sql("DROP TRIGGER refuse"); }

  TempDir dir_;
};

TEST_F(StoreTransaction, PurchaseWhoseSecondWriteFailsLeavesTheFileAsItWas) {
  auto game = open();
  game->set_int("Coins", 800);
  refuse_writes_of("Gun1");

  ASSERT_TRUE(ps::buy_rifle(*game, 1, 500));
  // The running game goes on with the purchase and holds both values for the next commit ...
  EXPECT_EQ(game->get_int("Coins"), 300);
  EXPECT_TRUE(ps::gun_owned(*game, 1));
  EXPECT_EQ(game->pending_writes(), 2u);
  // ... while the file has neither half: a kill now costs the player nothing.
  {
    auto file = open();
    EXPECT_EQ(file->get_int("Coins"), 800);
    EXPECT_FALSE(file->has_key("Gun1"));
  }

  stop_refusing();
  game->set_int("Face", 2);  // any later write retries what is held
  EXPECT_EQ(game->pending_writes(), 0u);
  auto file = open();
  EXPECT_EQ(file->get_int("Coins"), 300);
  EXPECT_TRUE(ps::gun_owned(*file, 1));
  EXPECT_EQ(file->get_int("Face"), 2);
}

TEST_F(StoreTransaction, SingleWritesOutsideATransactionStillCommitEachOnItsOwn) {
  auto game = open();
  game->set_int("Coins", 800);
  refuse_writes_of("Gun1");
  game->set_int("Coins", 300);
  game->set_int("Gun1", 1);
  EXPECT_EQ(game->pending_writes(), 1u);
  auto file = open();
  EXPECT_EQ(file->get_int("Coins"), 300);
  EXPECT_FALSE(file->has_key("Gun1"));
}

struct ThrowCase {
  const char* name;
  bool nested;     // the throw comes from an inner transaction
  bool on_disk;    // a file store, not an in-memory one
};

class ThrowingAction : public StoreTransaction, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingAction, PutsEveryValueBackAndStoresNothing) {
  auto game = GetParam().on_disk ? open() : Store::in_memory();
  game->set_int("Coins", 800);
  game->set_text("LastRewardTime", "before");
  auto fail_after_some_writes = [&] {
    game->set_int("Coins", 1);
    game->set_int("Coins", 2);  // a key written twice goes back to its first value
    game->delete_key("LastRewardTime");
    game->set_int("LastReward", 3);  // a key that did not exist goes away again
    throw std::runtime_error("action failed");
  };
  EXPECT_THROW(game->atomically([&] {
    game->set_int("Gun1", 1);
    if (GetParam().nested)
      game->atomically(fail_after_some_writes);
    else
      fail_after_some_writes();
  }),
               std::runtime_error);

  EXPECT_FALSE(game->in_transaction());
  EXPECT_EQ(game->get_int("Coins"), 800);
  EXPECT_EQ(game->get_text("LastRewardTime"), "before");
  EXPECT_FALSE(game->has_key("LastReward"));
  EXPECT_FALSE(game->has_key("Gun1"));
  EXPECT_EQ(game->pending_writes(), 0u);
  if (GetParam().on_disk) {
    auto file = open();
    EXPECT_EQ(file->get_int("Coins"), 800);
    EXPECT_EQ(file->get_text("LastRewardTime"), "before");
    EXPECT_FALSE(file->has_key("LastReward"));
    EXPECT_FALSE(file->has_key("Gun1"));
  }
  // The store is usable afterwards.
  game->set_int("Coins", 5);
  EXPECT_EQ(game->get_int("Coins"), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThrowingAction,
                         ::testing::Values(ThrowCase{"Flat", false, true}, ThrowCase{"Nested", true, true},
                                           ThrowCase{"InMemory", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTransaction, ReadsInsideSeeTheActionsOwnWritesAndNestedCallsJoinTheOuter) {
  auto game = open();
  game->set_int("Coins", 100);
  const int result = game->atomically([&] {
    ps::add_coins(*game, 50);
    EXPECT_EQ(game->get_int("Coins"), 150);
    game->atomically([&] { game->set_int("LevelScore", 50); });
    // The inner call has not committed on its own.
    EXPECT_EQ(open()->get_int("LevelScore", -1), -1);
    return game->get_int("Coins");
  });
  EXPECT_EQ(result, 150);
  auto file = open();
  EXPECT_EQ(file->get_int("Coins"), 150);
  EXPECT_EQ(file->get_int("LevelScore"), 50);
}

TEST_F(StoreTransaction, ResetInsideATransactionIsRefused) {
  auto game = open();
  game->set_int("Coins", 100);
  EXPECT_THROW(game->atomically([&] { game->delete_all(); }), std::logic_error);
  EXPECT_EQ(game->get_int("Coins"), 100);
}

TEST_F(StoreTransaction, ShortBalanceBuysNothing) {
  auto game = open();
  game->set_int("Coins", 499);
  EXPECT_FALSE(ps::buy_rifle(*game, 1, 500));
  EXPECT_FALSE(ps::buy_rifle(*game, 0, 0));  // rifle 0 has no key to buy
  EXPECT_TRUE(ps::buy_rifle(*game, 2, 499));
  auto file = open();
  EXPECT_EQ(file->get_int("Coins"), 0);
  EXPECT_FALSE(ps::gun_owned(*file, 1));
  EXPECT_TRUE(ps::gun_owned(*file, 2));
}

}  // namespace
}  // namespace tl
