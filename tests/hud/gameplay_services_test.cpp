// The gameplay HUD's ads and pause analytics, against the scripted ad network and a
// recording analytics transport.
#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "tests/menus/menus_fixture.h"

namespace {

class GameplayServices : public menus_test::Launch {
 protected:
  GamePlay_GUI_Handler& hud() { return *GamePlay_GUI_Handler::instance; }
  // Index 0 is the small banner at the top, 1 the small one at the bottom left and 2 the large
  // one.
  bool banner_on(int i) { return ads.banners[static_cast<size_t>(i)]->on_screen(); }
  void open_level(int level) {
    // The level index and the kill count are static and must be set before the scene opens, since
    // its set-up depends on them. The 180 frames then let the set-up finish.
    Global_Scripts::CurrLevelIndex = level;
    DamageManager::KilledAnimal = 0;
    open("Game_Play");
    frames(180);
  }
  // Clears the statics this scene can leave behind, then lets the base fixture take down its own
  // part.
  void TearDown() override {
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
    menus_test::Launch::TearDown();
  }
};

TEST_F(GameplayServices, PauseReportsToBothAnalyticsOnlyWithANetwork) {
  struct Case {
    tl::Reachability net;
    bool reported;
  } cases[] = {{tl::Reachability::ViaLocalArea, true}, {tl::Reachability::ViaCarrier, true}, {tl::Reachability::NotReachable, false}};
  for (const Case& c : cases) {
    device.set_reachability_override(c.net);
    // The fixture's recorders live through all three cases, so an event from an earlier case would
    // hide a missing one. The two services get differently worded names for the same pause, and
    // the game pauses even when nothing is reported.
    engine_events.events.clear();
    remote_events.events.clear();
    open_level(3);
    hud().OnTapPause();
    auto has = [](const std::vector<std::string>& v, const std::string& e) { return std::find(v.begin(), v.end(), e) != v.end(); };
    EXPECT_EQ(has(engine_events.events, "Paused_Level3"), c.reported) << static_cast<int>(c.net);
    EXPECT_EQ(has(remote_events.events, "level_Paused_3"), c.reported) << static_cast<int>(c.net);
    EXPECT_FLOAT_EQ(engine->time().time_scale, 0.001f);
  }
}

TEST_F(GameplayServices, OutcomeScreensAskForAnInterstitialAndTheBottomBanner) {
  start_ad_manager();
  ads.fill_banners();
  ads.fill_interstitial();
  open_level(0);
  EXPECT_TRUE(banner_on(1)) << "the scene starts with the bottom-left small banner";
  EXPECT_FALSE(banner_on(0));
  EXPECT_FALSE(banner_on(2));
  auto* loaded = ads.last_interstitial();
  ASSERT_TRUE(loaded && loaded->loaded);
  hud().Level_Completed();
  EXPECT_EQ(loaded->shows, 1);
  EXPECT_TRUE(banner_on(1));
  EXPECT_FALSE(banner_on(2));
  // An interstitial is used up once shown, so a second must be filled before the loss screen can
  // ask for it. The pointers are compared to make sure the later count belongs to the new ad.
  ads.fill_interstitial();
  auto* next = ads.last_interstitial();
  ASSERT_NE(next, loaded);
  hud().Level_Failed();
  EXPECT_EQ(next->shows, 1) << "the loss screen asks for one too";
}

// Going home turns the large banner on and both small ones off, so no two overlap on the loading
// screen.
TEST_F(GameplayServices, LeavingSwapsTheSmallBannersForTheLargeOne) {
  start_ad_manager();
  ads.fill_banners();
  open_level(0);
  ASSERT_TRUE(banner_on(1));
  hud().OnTapHome();
  EXPECT_TRUE(banner_on(2));
  EXPECT_FALSE(banner_on(0));
  EXPECT_FALSE(banner_on(1));
}

// The scene starts with the bottom-left banner, but resuming shows the top one, so a pause does
// not simply restore what was there before.
TEST_F(GameplayServices, ResumeBringsBackTheTopSmallBanner) {
  start_ad_manager();
  ads.fill_banners();
  open_level(0);
  hud().OnTapPause();
  hud().OnTapResume();
  EXPECT_TRUE(banner_on(0));
  EXPECT_FALSE(banner_on(2));
}

TEST_F(GameplayServices, RewardedVideoPaysItsCoins) {
  start_ad_manager();
  ads.fill_rewarded();
  open_level(0);
  store->set_int("Coins", 40);
  hud().RewardVideoBtn();
  // The video has to be watched to the end and then closed, and two frames pass before the balance
  // is read. The reward is 200 coins: 40 becomes 240.
  ads.watch_to_end();
  ads.close_video();
  frames(2);
  EXPECT_EQ(store->get_int("Coins"), 240);
}

}  // namespace
