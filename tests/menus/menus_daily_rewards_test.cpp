// The daily-reward series on the main menu, against a device clock the test moves.
#include <chrono>
#include <climits>

#include "menus/DailyRewards.h"
#include "menus/DailyRewardsInterface.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

using std::chrono::hours;

// Each test seeds the store with claimed() before open_menu(), so that the series finds the
// earlier claim when the scene starts. A test that skips claimed() runs on the empty store of a
// first launch.
class DailyReward : public Launch {
 protected:
  DailyRewards& series() { return *DailyRewards::instance; }
  DailyRewardsInterface& panel() { return *engine->find_first<DailyRewardsInterface>(true); }
  // A claim of `day` made `ago` before the device's clock.
  void claimed(int day, tl::LocalTime::Duration ago) {
    // The claim time is derived from the device's own clock, so the gap is exactly `ago` whatever
    // time the fixture sets. A negative `ago` puts the claim in the future.
    tl::LocalTime t = device.now();
    t.time -= ago;
    store->set_text("LastRewardTime", tl::Device::format_round_trip(t));
    store->set_int("LastReward", day);
  }
  void open_menu() { open("MainMenu"); }
  // Days count from 1 and the list from 0, so day 1 is entry 0. Day 0 must not be passed: the cast
  // would turn -1 into a huge index.
  DailyRewardUI::DailyRewardState state(int day) { return panel().dailyRewardsUI[static_cast<size_t>(day - 1)]->state; }
};

TEST_F(DailyReward, FirstStartOffersDayOneAndOpensThePanel) {
  open_menu();
  EXPECT_EQ(series().availableReward, 1);
  EXPECT_TRUE(active("Canvas/DailyRewardPanel"));
  EXPECT_EQ(state(1), DailyRewardUI::DailyRewardState::UNCLAIMED_AVAILABLE);
  EXPECT_EQ(state(2), DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE);
  EXPECT_TRUE(active("Canvas/DailyRewardPanel/Box/Day1/BtnGetIt"));
  EXPECT_EQ(text("Canvas/DailyRewardPanel/Box/textTimeDue").text, "CLAIM YOUR REWARD");
}

struct ElapsedCase {
  int hours_since;
  int last_day;
  int offered;  // 0: nothing yet
};

class Elapsed : public DailyReward, public ::testing::WithParamInterface<ElapsedCase> {};

// A claim offers the next day from 24 hours on and loses the series at 48: after day 2, hour 23
// offers nothing, 24 and 47 offer day 3, and 48 offers day 1. A claim 30 hours in the future
// offers day 3 as well, while one 5 hours ahead offers nothing.
TEST_P(Elapsed, OffersTheRightDay) {
  const ElapsedCase c = GetParam();
  claimed(c.last_day, hours(c.hours_since));
  open_menu();
  EXPECT_EQ(series().availableReward, c.offered);
  EXPECT_EQ(active("Canvas/DailyRewardPanel"), c.offered > 0);
  for (int day = 1; day <= 7; ++day) {
    SCOPED_TRACE(day);
    // A series that starts again shows no day as claimed, so the last day counts as 0. At 48 hours
    // after day 2, day 1 is available and days 2 to 7 are unavailable; at 23 hours, days 1 and 2
    // stay claimed.
    const int last = c.offered == 1 ? 0 : c.last_day;
    // The offered day is tested first because it also lies above `last` and would otherwise be
    // expected as unavailable.
    const auto expected = day == c.offered ? DailyRewardUI::DailyRewardState::UNCLAIMED_AVAILABLE
                          : day > last     ? DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE
                                           : DailyRewardUI::DailyRewardState::CLAIMED;
    EXPECT_EQ(state(day), expected);
  }
}

// Negative hours: the device clock was set back.
INSTANTIATE_TEST_SUITE_P(Hours, Elapsed,
                         ::testing::Values(ElapsedCase{23, 2, 0}, ElapsedCase{24, 2, 3}, ElapsedCase{47, 2, 3},
                                           ElapsedCase{48, 2, 1}, ElapsedCase{30, 7, 1}, ElapsedCase{-30, 2, 3},
                                           ElapsedCase{-5, 2, 0}),
                         [](const auto& info) {
                           // Test names may not hold a minus sign, so -30 becomes
                           // Back30hAfterDay2, which also keeps it apart from a positive 30.
                           const int h = info.param.hours_since;
                           return (h < 0 ? "Back" + std::to_string(-h) : std::to_string(h)) + "hAfterDay" +
                                  std::to_string(info.param.last_day);
                         });

TEST_F(DailyReward, RefusedClaimShowsTheCountdownUntilTheNextDay) {
  claimed(2, hours(23));
  open_menu();
  // One frame of the menu has already ticked off the hour.
  EXPECT_EQ(text("Canvas/DailyRewardPanel/Box/textTimeDue").text, "COME NBACK IN 00:59:59");
  EXPECT_EQ(text("Canvas/RewardBar/DayTimerText").text, "00:59:59");
  // Sixty seconds are 3600 frames, which take exactly one minute off the remaining time.
  seconds(60);
  EXPECT_EQ(text("Canvas/RewardBar/DayTimerText").text, "00:58:59");
  // The direct call stands in for a claim while no day is on offer: it must log the refusal and
  // pay nothing.
  series().ClaimPrize();
  EXPECT_TRUE(logged("Error! The player is trying to claim the same reward twice."));
  EXPECT_EQ(coins(), 0);
}

// The claim lies 5 hours ahead of the clock, so the wait is 24 + 5 = 29 hours. The first frame
// takes a sliver off, and the label cuts it down to 28:59:59.
TEST_F(DailyReward, ClockSetBackShowsTheWholeWait) {
  claimed(2, -hours(5));
  open_menu();
  EXPECT_EQ(text("Canvas/RewardBar/DayTimerText").text, "28:59:59");
}

TEST_F(DailyReward, CountdownReachingZeroOffersTheDayWhileTheMenuIsOpen) {
  // Two seconds remain when the menu opens, so the 2.5 seconds run below cross zero with the scene
  // still loaded and no restart to trigger the offer.
  claimed(1, hours(24) - std::chrono::seconds(2));
  open_menu();
  EXPECT_EQ(series().availableReward, 0);
  EXPECT_FALSE(active("Canvas/DailyRewardPanel"));
  seconds(2.5f);
  EXPECT_EQ(series().availableReward, 2);
  EXPECT_TRUE(active("Canvas/DailyRewardPanel"));
  EXPECT_FALSE(active("Canvas/MainMenuPanel"));
  EXPECT_EQ(text("Canvas/RewardBar/DayTimerText").text, "REWARD IS READY");
}

TEST_F(DailyReward, ClaimingDayThreePaysItsCoinsAndStoresTheClaim) {
  // A balance other than zero shows that the claim adds to the coins and does not overwrite them.
  store->set_int("Coins", 10);
  claimed(2, hours(30));
  open_menu();
  // Later checks mean nothing unless day 3 is the one on offer, so the test stops here if it is
  // not. Its prize is rewards[2].
  ASSERT_EQ(series().availableReward, 3);
  press("Canvas/DailyRewardPanel/Box/Day3/BtnGetIt");
  EXPECT_EQ(coins(), 10 + series().rewards[2].reward);
  EXPECT_TRUE(active("Canvas/panelReward"));
  EXPECT_EQ(text("Canvas/panelReward/Box/textReward").text, std::to_string(series().rewards[2].reward));
  EXPECT_EQ(text("Canvas/panelReward/Box/dayText").text, "DAY3");
  // The side bar already names the next day to come, while the reward panel names the day just
  // paid.
  EXPECT_EQ(text("Canvas/RewardBar/MM_RewardDay").text, "04DAY");
  EXPECT_EQ(store->get_int("LastReward"), 3);
  // The stored time is the series' own clock at the claim, which the next line holds close to the
  // device's clock. DebugTime stays 0 because no day was skipped by hand.
  EXPECT_EQ(store->get_text("LastRewardTime"), tl::Device::format_round_trip(series().now));
  EXPECT_LT(series().now.time - device.now().time, std::chrono::seconds(1));
  EXPECT_EQ(store->get_int("DebugTime"), 0);
  EXPECT_EQ(series().availableReward, 0);
  EXPECT_EQ(state(3), DailyRewardUI::DailyRewardState::CLAIMED);
  press("Canvas/panelReward/Box/Ok");
  EXPECT_FALSE(active("Canvas/panelReward"));
  // The same day cannot be claimed twice.
  series().ClaimPrize();
  EXPECT_EQ(coins(), 10 + series().rewards[2].reward);
}

TEST_F(DailyReward, AfterTheLastDayTheSeriesStartsAgain) {
  // At 25 hours the next day is due and the series is not lost to a missed day, so the return to
  // day 1 can only come from day 7 being the last.
  claimed(7, hours(25));
  open_menu();
  EXPECT_EQ(series().availableReward, 1);
  EXPECT_EQ(state(7), DailyRewardUI::DailyRewardState::UNCLAIMED_UNAVAILABLE);
}

// A claimed day outside the series (only a damaged store holds one) must not block the
// rewards for good: the series starts over and the claim pays day 1.
class DamagedLastDay : public DailyReward, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedLastDay, StartsTheSeriesOver) {
  // The claim time is valid and inside the 24 to 48 hour window, so only the bad day number can
  // make the series start over.
  claimed(GetParam(), hours(25));
  open_menu();
  ASSERT_EQ(series().availableReward, 1);
  press("Canvas/DailyRewardPanel/Box/Day1/BtnGetIt");
  EXPECT_EQ(coins(), series().rewards[0].reward);
  EXPECT_EQ(store->get_int("LastReward"), 1);
}

// 8 is the first number past the seven days and -1 lies just below the range; 500 and INT_MIN lie
// far outside on either side.
INSTANTIATE_TEST_SUITE_P(Days, DamagedLastDay, ::testing::Values(500, -1, 8, INT_MIN));

TEST_F(DailyReward, UnreadableClaimTimeStartsTheSeriesOver) {
  store->set_text("LastRewardTime", "last tuesday");
  // Day 4 is a valid last day, so the restart must come from the time text alone.
  store->set_int("LastReward", 4);
  open_menu();
  EXPECT_EQ(series().availableReward, 1);
  EXPECT_TRUE(active("Canvas/DailyRewardPanel"));
  press("Canvas/DailyRewardPanel/Box/Day1/BtnGetIt");
  EXPECT_EQ(coins(), series().rewards[0].reward);
  // The claim has to replace the bad text with a time that parses, or the series would start over
  // at each launch.
  EXPECT_TRUE(tl::Device::parse_iso_time(store->get_text("LastRewardTime")).has_value());
}

TEST_F(DailyReward, ClosingThePanelReturnsToTheMenu) {
  open_menu();
  press("Canvas/DailyRewardPanel/Box/Close");
  EXPECT_FALSE(active("Canvas/DailyRewardPanel"));
  EXPECT_TRUE(active("Canvas/MainMenuPanel"));
}

TEST_F(DailyReward, DebugDayAdvanceMovesTheSeriesClock) {
  // Two hours plus the 24 of the debug step make 26, inside the window for day 2. The offer
  // changes within the call, without a frame in between.
  claimed(1, hours(2));
  open_menu();
  ASSERT_EQ(series().availableReward, 0);
  panel().DebugAdvanceDay();
  EXPECT_EQ(series().availableReward, 2);
  series().ClaimPrize();
  // The claim stores the skipped hours too, so the saved claim time and the shifted series clock
  // stay in step.
  EXPECT_EQ(store->get_int("DebugTime"), 24);
}

TEST_F(DailyReward, SeriesWithoutSingletonDoesNotOutliveItsScene) {
  open_menu();
  // The instance is checked before the scene change, so that the empty one after it proves the old
  // scene took its series along.
  ASSERT_TRUE(DailyRewards::instance);
  open("Level Selection");
  EXPECT_FALSE(DailyRewards::instance);
  open_menu();
  EXPECT_TRUE(DailyRewards::instance);
}

}  // namespace
}  // namespace menus_test
