// The desktop's own ad network: load delays, what the window draws, and a rewarded video
// that pays only when watched to the end.
#include "platform/ads/HouseAdNetwork.h"
#include "services/HarborAdsManager.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// Drives the house ad network on simulated time: nothing loads, plays or notifies until a test
// advances the clock, so each delay is checked from both sides of its deadline. The first fixture
// talks to the network directly through ad handles and reads the result back as rectangles from
// visible_ads. Watch records a rewarded ad's notifications in order, and the plain tests build
// their own network for failures and lifetime. The last fixture plugs the same network into the
// game's services, so the manager and menus drive it instead.
class HouseAds : public ::testing::Test {
 protected:
  HouseAds() : net(config()) { net.initialize("app"); }
  static tl::HouseAdConfig config() {
    tl::HouseAdConfig c;
    // Connectivity is fixed to true, so these tests do not depend on the machine's own network.
    c.online = [] { return true; };
    return c;
  }
  void run(double seconds, double step = 0.1) {
    // The slack absorbs rounding in the running sum. Ten additions of 0.1 give 0.9999999999999999,
    // which is below 1.0, so without it run(1.0) would take an eleventh step and overshoot the
    // deadline being tested.
    for (double t = 0; t < seconds - 1e-9; t += step) net.advance(step);
  }
  std::vector<tl::VisibleAd> shown() const { return net.visible_ads(1280, 720); }
  tl::HouseAdNetwork net;
};

TEST_F(HouseAds, BannersAppearAfterTheirLoadAtTheirPlaces) {
  int loaded = 0;
  auto top = net.create_banner("b", tl::AdSize::Banner, tl::AdPosition::Top);
  auto rect = net.create_banner("b", tl::AdSize::MediumRectangle, tl::AdPosition::BottomLeft);
  top->on_loaded = [&] { ++loaded; };
  top->load();
  rect->load();
  // The two runs bracket the load delay: nothing at 1.0 s, both banners by 1.3 s.
  run(1.0);
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(shown().empty());
  run(0.3);
  EXPECT_EQ(loaded, 1);
  auto ads = shown();
  ASSERT_EQ(ads.size(), 2u);
  EXPECT_EQ(ads[0].width, 320);
  EXPECT_EQ(ads[0].height, 50);
  EXPECT_EQ(ads[0].x, (1280 - 320) / 2);
  EXPECT_EQ(ads[0].y, 0);
  EXPECT_EQ(ads[1].width, 300);
  EXPECT_EQ(ads[1].height, 250);
  EXPECT_EQ(ads[1].x, 0);
  EXPECT_EQ(ads[1].y, 720 - 250);
  EXPECT_FALSE(ads[0].headline.empty());
  top->hide();
  EXPECT_EQ(shown().size(), 1u);
  // The top banner returns before the other is destroyed, so the count of one now stands for a
  // different banner than it did after hide().
  top->show();
  rect->destroy();
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_THROW(rect->show(), tl::AdError);
  // Banners scale with a taller screen.
  EXPECT_EQ(net.visible_ads(2560, 1440)[0].width, 640);
}

TEST_F(HouseAds, InterstitialCoversTheScreenUntilClosed) {
  auto i = net.create_interstitial("i");
  i->load();
  EXPECT_FALSE(i->is_loaded());
  // Showing an unloaded interstitial throws at once, whereas an unloaded rewarded ad reports the
  // same mistake through on_failed_to_show.
  EXPECT_THROW(i->show(), tl::AdError);
  run(2.1);
  ASSERT_TRUE(i->is_loaded());
  i->show();
  // Showing uses up the loaded ad, so another show needs a new load.
  EXPECT_FALSE(i->is_loaded());
  auto ads = shown();
  ASSERT_EQ(ads.size(), 1u);
  EXPECT_TRUE(ads[0].full_screen);
  EXPECT_TRUE(ads[0].has_close);
  // A tap beside the close button is swallowed; on it, the ad goes.
  EXPECT_TRUE(net.click_at(640, 360, 1280, 720));
  EXPECT_TRUE(net.full_screen_open());
  // The close position comes from a 1280x720 layout, so the click must pass the same size. Four
  // pixels in lands on the button rather than its corner.
  EXPECT_TRUE(net.click_at(ads[0].close_x + 4, ads[0].close_y + 4, 1280, 720));
  EXPECT_FALSE(net.full_screen_open());
  EXPECT_FALSE(net.click_at(640, 360, 1280, 720));
}

struct Watch {
  std::vector<std::string> events;
  // The callbacks capture this, so the Watch must outlive any advance that can still notify the
  // ad. Tests declare it before the ad, which is therefore destroyed first.
  void hook(tl::AdRewarded& r) {
    r.on_loaded = [this] { events.push_back("loaded"); };
    r.on_failed_to_load = [this](const std::string& m) { events.push_back("failed:" + m); };
    r.on_opening = [this] { events.push_back("opening"); };
    r.on_failed_to_show = [this](const std::string& m) { events.push_back("show-error:" + m); };
    r.on_earned_reward = [this](const tl::AdReward&) { events.push_back("earned"); };
    r.on_closed = [this] { events.push_back("closed"); };
  }
};

TEST_F(HouseAds, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
  Watch w;
  auto r = net.create_rewarded("r");
  w.hook(*r);
  r->show();
  // The network gets one step to deliver the notification before the events are compared.
  run(0.1);
  EXPECT_EQ(w.events, std::vector<std::string>{"show-error:Ad is not ready"});
  r->load();
  run(2.6);
  ASSERT_TRUE(r->is_loaded());
  r->show();
  run(0.1);
  EXPECT_EQ(w.events.back(), "opening");
  run(10);
  ASSERT_EQ(shown().size(), 1u);
  // By now 10.1 s have been advanced since show(), so 4.9 s left means a 15 s video. The tolerance
  // is just over one 0.1 s step.
  EXPECT_NEAR(shown()[0].seconds_left, 4.9f, 0.11f);
  EXPECT_FALSE(shown()[0].reward_earned);
  run(5);
  EXPECT_EQ(w.events.back(), "earned");
  EXPECT_TRUE(shown()[0].reward_earned);
  net.press_close();
  run(0.1);
  EXPECT_EQ(w.events.back(), "closed");
  // The reward came at the end of playback, and closing afterwards must not pay a second time.
  EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "earned"), 1);
}

TEST_F(HouseAds, ClosingARewardedVideoEarlyForfeitsTheReward) {
  Watch w;
  auto r = net.create_rewarded("r");
  w.hook(*r);
  r->load();
  run(2.6);
  r->show();
  run(3);
  net.press_close();
  // Advancing well past the full 15 s shows that a closed video does not keep counting towards its
  // reward.
  run(20);
  EXPECT_EQ(std::count(w.events.begin(), w.events.end(), "earned"), 0);
  EXPECT_EQ(w.events.back(), "closed");
}

TEST(HouseAdsFailures, OfflineOrUnfilledLoadsFail) {
  bool online = false;
  tl::HouseAdConfig c;
  // Captured by reference, so flipping the local below brings the same network online without
  // rebuilding it.
  c.online = [&] { return online; };
  tl::HouseAdNetwork net(c);
  net.initialize("app");
  Watch w;
  auto r = net.create_rewarded("r");
  w.hook(*r);
  r->load();
  net.advance(3);
  EXPECT_EQ(w.events, std::vector<std::string>{"failed:Network error"});
  online = true;
  // A rate of 1.0 makes the failure certain, so the test does not depend on chance.
  net.config().failure_rate = 1.0;
  r->load();
  net.advance(3);
  EXPECT_EQ(w.events.back(), "failed:No fill");
  // Empty identifiers throw immediately; only load problems arrive later as notifications.
  EXPECT_THROW(net.create_banner("", tl::AdSize::Banner, tl::AdPosition::Top), tl::AdError);
  EXPECT_THROW(net.initialize(""), tl::AdError);
}

TEST(HouseAdsFailures, NothingFillsBeforeInitialisation) {
  tl::HouseAdNetwork net;
  auto b = net.create_banner("b", tl::AdSize::Banner, tl::AdPosition::Top);
  b->load();
  net.advance(5);
  EXPECT_TRUE(net.visible_ads(1280, 720).empty());
}

TEST(HouseAdsFailures, NotificationsNeverOutliveTheirAd) {
  tl::HouseAdNetwork net;
  net.initialize("app");
  bool fired = false;
  {
    auto r = net.create_rewarded("r");
    r->on_loaded = [&] { fired = true; };
    // The handle goes out of scope with its load still pending. The later advance must then drop
    // the notification instead of calling into a destroyed ad.
    r->load();
  }
  net.advance(5);
  EXPECT_FALSE(fired);
}

// The whole chain a player sees: the manager on the house network, a video watched for coins.
class HouseAdsInTheGame : public Launch {
 protected:
  // The base fixture is set up first, then its ad services are replaced before any test starts the
  // manager. Connectivity follows the fixture's device.
  void SetUp() override {
    Launch::SetUp();
    tl::HouseAdConfig c;
    c.online = [this] { return device.reachability() != tl::Reachability::NotReachable; };
    house = std::make_unique<tl::HouseAdNetwork>(c);
    services.ads = house.get();
    services.alt_ads = &house->alt();
  }
  void TearDown() override {
    // The services hold plain pointers into house, so the game is taken down while the network
    // still exists.
    Launch::TearDown();
    house.reset();
  }
  std::unique_ptr<tl::HouseAdNetwork> house;
};

TEST_F(HouseAdsInTheGame, WatchingAVideoInTheMainMenuPaysTwoHundred) {
  start_ad_manager();
  open("MainMenu");
  seconds(3);
  // The menu's arrival interstitial is up; close it as a player would.
  if (house->full_screen_open()) house->press_close();
  ASSERT_TRUE(HarborAdsManager::Instance->IsAdNetRewardedAdReady());
  press("Canvas/MainMenuPanel/RewardVideo");
  // The two waits straddle the 15 s video: no coins at 14 s, paid by 15.5 s, while the ad is still
  // open.
  seconds(14);
  EXPECT_EQ(coins(), 0);
  seconds(1.5f);
  EXPECT_EQ(coins(), 200);
  EXPECT_EQ(text("Canvas/MainMenuPanel/Header/Coins/ScoreText").text, "200$");
  ASSERT_TRUE(house->full_screen_open());
  house->press_close();
  frames(2);
  EXPECT_TRUE(logged("HB >> AdNet:rad:Closed"));
  // Closing makes the manager start loading the next video at once.
  EXPECT_TRUE(HarborAdsManager::Instance->isRewardedLoading);
}

TEST_F(HouseAdsInTheGame, BannersWaitForTheirFirstLoad) {
  start_ad_manager();
  open("Level Selection");
  EXPECT_TRUE(house->visible_ads(1280, 720).empty());
  seconds(2);
  // Only small banners are counted, because an open interstitial is also listed among the visible
  // ads.
  auto banners = [&] {
    auto all = house->visible_ads(1280, 720);
    return std::count_if(all.begin(), all.end(), [](const tl::VisibleAd& a) { return a.kind == tl::AdKind::Banner; });
  };
  EXPECT_EQ(banners(), 0);  // loaded, and put away by the first notification
  // Re-entering the selection asks for the bottom banner again, now that it is loaded.
  open("Level Selection");
  auto ads = house->visible_ads(1280, 720);
  ASSERT_EQ(banners(), 1);
  EXPECT_EQ(ads[0].kind, tl::AdKind::Banner);
  // The position and height identify the banner: a top one would be centred at x = 480, and the
  // large one would be 250 high.
  EXPECT_EQ(ads[0].x, 0);
  EXPECT_EQ(ads[0].height, 50);
}

}  // namespace
}  // namespace menus_test
