// The ad manager against a scripted network: what reaches the screen, the rewarded-video
// cycle and its coins, and everything that may be missing.
#include "services/AdsScript.h"
#include "services/GameSettings.h"
#include "services/HarborAdsManager.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// Checks the manager against a network that acts only when told to: a test starts the manager,
// which creates its ads, then scripts each load, failure, reward or close and looks at the screen,
// the stored coins and the log. The network keeps every ad it hands out in creation order, so
// replaced or used ads stay inspectable by index. Most state under test sits in the registered
// manager instance and in the store, where the kind of reward is remembered between showing a
// video and paying for it. Later tests remove the connection, the services or the network's
// cooperation.
class AdManager : public Launch {
 protected:
  HarborAdsManager& manager() { return *HarborAdsManager::Instance; }
  tl::ScriptedAdNetwork::Banner& banner(int i) { return *ads.banners[static_cast<size_t>(i)]; }
  // Top small, bottom-left small, large: the order the manager asks for them.
  bool on_screen(int i) { return banner(i).on_screen(); }
  // The manager must start first, because the fills answer load requests it has already made.
  // Afterwards everything is loaded but no banner is showing: the first load notification hides
  // them.
  void loaded_and_ready() {
    start_ad_manager();
    ads.fill_banners();
    ads.fill_interstitial();
    ads.fill_rewarded();
  }
};

// The counts are exact, so a doubled initialisation or request fails here just as a missing one
// does.
TEST_F(AdManager, FirstFrameInitialisesAndRequestsEverything) {
  start_ad_manager();
  ASSERT_TRUE(HarborAdsManager::Instance);
  EXPECT_TRUE(manager().isAdsInitialized);
  EXPECT_EQ(ads.initialize_calls, 1);
  EXPECT_EQ(ads.app_id, manager().adnet_AppID);
  ASSERT_EQ(ads.banners.size(), 3u);
  EXPECT_EQ(banner(0).size, tl::AdSize::Banner);
  EXPECT_EQ(banner(0).position, tl::AdPosition::Top);
  EXPECT_EQ(banner(1).position, tl::AdPosition::BottomLeft);
  EXPECT_EQ(banner(2).size, tl::AdSize::MediumRectangle);
  EXPECT_EQ(banner(2).position, tl::AdPosition::BottomLeft);
  EXPECT_EQ(ads.interstitial_load_requests(), 1);
  EXPECT_EQ(ads.rewarded_load_requests(), 1);
  EXPECT_TRUE(ads.alt.initialized);
  EXPECT_TRUE(logged("HB >> AdNet:rad:isLoading:False"));
  EXPECT_TRUE(logged("HB >> AdNet:rad:Request"));
}

TEST_F(AdManager, ShowsBeforeTheFirstLoadChangeNothingOnScreen) {
  start_ad_manager();
  manager().ShowSmallAdNetBanner();
  manager().ShowBSmallAdNetBanner();
  manager().ShowLargeAdNetBanner();
  // The result tells the caller whether an interstitial was really shown.
  EXPECT_FALSE(manager().ShowInterstitial());
  EXPECT_EQ(ads.banners_on_screen(), 0);
  // Loaded banners appear by themselves; the first notification puts them away.
  ads.fill_banners();
  EXPECT_EQ(ads.banners_on_screen(), 0);
  EXPECT_TRUE(manager().bannerOnce);
  EXPECT_TRUE(manager().bannerOnce2);
  // With the first load handled, a show takes effect, and only for the banner asked for.
  manager().ShowBSmallAdNetBanner();
  EXPECT_TRUE(on_screen(1));
  EXPECT_FALSE(on_screen(0));
  manager().ShowLargeAdNetBanner();
  EXPECT_TRUE(on_screen(2));
  manager().HideSmallAdNetBanner();
  manager().HideLargeAdNetBanner();
  EXPECT_EQ(ads.banners_on_screen(), 0);
}

TEST_F(AdManager, MenusSwapBannersAroundTheirLoadingScreens) {
  loaded_and_ready();
  open("Level Selection");
  EXPECT_TRUE(on_screen(1));
  EXPECT_FALSE(on_screen(2));
  // The top banner is put up on purpose. Otherwise its absence after SelectLevel would prove
  // nothing, since opening the selection shows only the bottom one.
  manager().ShowSmallAdNetBanner();
  MissionSelection::instance->SelectLevel(0);
  EXPECT_FALSE(on_screen(0));
  EXPECT_FALSE(on_screen(1));
  EXPECT_TRUE(on_screen(2));
}

TEST_F(AdManager, InterstitialShowsOnceThenWaitsForTheNextLoad) {
  loaded_and_ready();
  EXPECT_TRUE(manager().ShowInterstitial());
  // Showing creates and requests the next interstitial straight away. It is not loaded yet, so the
  // second call returns false until the fill below.
  EXPECT_EQ(ads.interstitials.size(), 2u);
  EXPECT_EQ(ads.interstitials[0]->shows, 1);
  EXPECT_EQ(ads.interstitials[1]->load_requests, 1);
  EXPECT_FALSE(manager().ShowInterstitial());
  ads.fill_interstitial();
  EXPECT_TRUE(manager().ShowInterstitial());
}

TEST_F(AdManager, MenusAskForAnInterstitialOnArrival) {
  loaded_and_ready();
  // The test makes no show call itself; with an interstitial already loaded, entering the scene is
  // enough.
  open("Gun Selection");
  EXPECT_EQ(ads.interstitials[0]->shows, 1);
}

TEST_F(AdManager, RewardedVideoPaysTwoHundredCoinsPerEarnedReward) {
  loaded_and_ready();
  // A starting balance other than zero shows that the reward is added to the coins, not written
  // over them: 50 + 200 = 250.
  store->set_int("Coins", 50);
  open("MainMenu");
  press("Canvas/MainMenuPanel/RewardVideo");
  // The kind is stored when the video is shown, because the reward handler later reads it from
  // there. The -1 default tells a missing key from a real kind.
  EXPECT_EQ(store->get_int("RewardType", -1), static_cast<int>(RewardType::STORE_COINS));
  EXPECT_TRUE(logged("HB >> AdNet:rad:Displaying"));
  EXPECT_EQ(coins(), 50);
  ads.watch_to_end();
  EXPECT_EQ(coins(), 250);
  EXPECT_TRUE(logged("HB >> STORE_COINS has been rewarded"));
  EXPECT_TRUE(logged("HB >> AdNet:rad:RewardGiven"));
  // The header shows it on the very next frame.
  frames(1);
  EXPECT_EQ(text("Canvas/MainMenuPanel/Header/Coins/ScoreText").text, "250$");
  ads.close_video();
  EXPECT_TRUE(logged("HB >> AdNet:rad:Closed"));
  EXPECT_EQ(ads.rewardeds.size(), 2u);  // the next one loads at once
  EXPECT_TRUE(manager().isRewardedLoading);
  // The kind is still in the store, so calling the handler directly pays again: 250 + 200 = 450.
  manager().HandleUserEarnedReward();
  EXPECT_EQ(coins(), 450);
}

TEST_F(AdManager, ClosingEarlyPaysNothing) {
  loaded_and_ready();
  manager().ShowAdNetRewarded(RewardType::STORE_COINS);
  ads.close_video();
  EXPECT_EQ(coins(), 0);
}

TEST_F(AdManager, OtherRewardKindsOnlyLog) {
  loaded_and_ready();
  const std::pair<RewardType, const char*> kinds[] = {{RewardType::UNLOCK_SKINS, "HB >> UNLOCK_SKINS has been rewarded"},
                                                      {RewardType::UNLOCK_MASK, "HB >> UNLOCK_MASK has been rewarded"},
                                                      {RewardType::REVIVE, "HB >> REVIVE has been rewarded"}};
  for (auto [kind, line] : kinds) {
    // Writing the key directly selects the handler's branch without playing a video for each kind.
    store->set_int("RewardType", static_cast<int>(kind));
    manager().HandleUserEarnedReward();
    EXPECT_TRUE(logged(line));
  }
  // 9 matches no known kind. It pays nothing, yet the closing log line is still written, which
  // makes 3 + 1 = 4.
  store->set_int("RewardType", 9);
  manager().HandleUserEarnedReward();
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(logged_count("HB >> AdNet:rad:RewardGiven"), 4);
}

TEST_F(AdManager, TwoQuickPressesWhileNothingIsLoadedMakeOneLoad) {
  start_ad_manager();
  // The startup load has to fail first. While it is pending the loading flag is set, and neither
  // press would start a new load.
  ads.fill_rewarded(false, "No fill");
  EXPECT_FALSE(manager().isRewardedLoading);
  EXPECT_TRUE(logged("HB >> AdNet:rad:isLoading:False"));
  const int before = ads.rewarded_load_requests();
  manager().ShowAdNetRewarded(RewardType::STORE_COINS);
  manager().ShowAdNetRewarded(RewardType::STORE_COINS);
  // The first press starts a load and sets the flag; the second finds it set and only logs. Both
  // still report that nothing was ready.
  EXPECT_EQ(ads.rewarded_load_requests(), before + 1);
  EXPECT_EQ(logged_count("HB >> AdNet:rAd:NotLoaded:CheckAltRad"), 2);
  EXPECT_TRUE(logged("HB >> AdNet:rad:isLoading:True"));
  // The reward kind is written only when a video is actually shown, so a press without one leaves
  // no key behind.
  EXPECT_FALSE(store->has_key("RewardType"));
}

TEST_F(AdManager, ShowErrorIsLoggedWithTheNetworksMessage) {
  loaded_and_ready();
  // Set by hand so that the check below proves the error handler clears it, rather than finding it
  // already false.
  manager().isRewardedLoading = true;
  ads.fail_show("Too many ads");
  EXPECT_TRUE(logged("HB >> AdNet:rad:ShowError: Too many ads"));
  EXPECT_FALSE(manager().isRewardedLoading);
}

TEST_F(AdManager, SecondManagerIsDestroyedAndTheFirstKeepsServing) {
  start_ad_manager();
  HarborAdsManager* first = HarborAdsManager::Instance.get();
  const std::string banner_id = first->adnet_BannerID;
  tl::Scene& again = engine->open_scene("Splash");
  auto* newcomer = again.find_first<HarborAdsManager>(true);
  ASSERT_NE(newcomer, nullptr);
  // If the newcomer took over, this would replace the unit identifiers, so the unchanged banner
  // identifier below shows that it did not.
  newcomer->UseTestAds = true;
  // The duplicate is destroyed during these frames, so newcomer must not be used after them.
  frames(2);
  EXPECT_EQ(HarborAdsManager::Instance.get(), first);
  EXPECT_EQ(engine->find_all<HarborAdsManager>(true).size(), 1u);
  EXPECT_EQ(first->adnet_BannerID, banner_id);
  EXPECT_EQ(ads.initialize_calls, 1);
  // The registered one survived the scene change.
  open("MainMenu");
  EXPECT_EQ(HarborAdsManager::Instance.get(), first);
}

TEST_F(AdManager, TestAdsSwapInTheTestUnits) {
  tl::Scene& s = engine->open_scene("Level Selection");
  HarborAdsManager* made = nullptr;
  {
    // Set up like scene data: the fields are in place before the manager wakes.
    tl::Scene::Batch batch(s);
    auto& m = s.create("TestAdsManager").add<HarborAdsManager>();
    m.UseTestAds = true;
    m.adnet_BannerID = "live-banner";
    m.adnet_InterID = "live-interstitial";
    // The pointer carries the manager out of the block, whose end closes the batch and lets it
    // wake.
    made = &m;
  }
  frames(1);
  auto& m = *made;
  ASSERT_EQ(HarborAdsManager::Instance.get(), &m);
  // The live values set above have been overwritten from the game settings.
  EXPECT_EQ(m.adnet_BannerID, GameSettings::get().ad_test_banner_id);
  EXPECT_EQ(m.adnet_InterID, GameSettings::get().ad_test_interstitial_id);
}

TEST_F(AdManager, OfflineStartShowsNothingAndRetriesWhenTheNetworkReturns) {
  device.set_reachability_override(tl::Reachability::NotReachable);
  start_ad_manager();
  EXPECT_FALSE(manager().isAdsInitialized);
  EXPECT_EQ(ads.initialize_calls, 0);
  manager().ShowSmallAdNetBanner();
  EXPECT_FALSE(manager().ShowInterstitial());
  // Show calls check the connection before trying to initialise, so the count stays at zero while
  // offline.
  EXPECT_EQ(ads.initialize_calls, 0);
  manager().HideSmallAdNetBanner();  // hides need no network
  device.set_reachability_override(tl::Reachability::ViaCarrier);
  // There is no background retry to wait for: the next show call after the connection returns
  // performs the initialisation.
  manager().ShowSmallAdNetBanner();
  EXPECT_EQ(ads.initialize_calls, 1);
  EXPECT_TRUE(manager().isAdsInitialized);
  // That call has only just requested the banners, and none has loaded yet.
  EXPECT_EQ(ads.banners_on_screen(), 0);
}

TEST_F(AdManager, FailingNetworkIsSwallowedAndRetried) {
  ads.throw_on_initialize = true;
  start_ad_manager();
  EXPECT_FALSE(manager().isAdsInitialized);
  EXPECT_NO_THROW(manager().ShowLargeAdNetBanner());
  EXPECT_NO_THROW(manager().ShowInterstitial());
  // One attempt at startup and one for each of the two show calls. A failed attempt leaves the
  // manager uninitialised, so the next call tries again.
  EXPECT_EQ(ads.initialize_calls, 3);
  ads.throw_on_initialize = false;
  ads.throw_on_create = true;
  EXPECT_NO_THROW(manager().ShowSmallAdNetBanner());
  EXPECT_NO_THROW(manager().ShowAdNetRewarded(RewardType::STORE_COINS));
  // Initialisation went through; only the ads themselves are missing.
  EXPECT_TRUE(manager().isAdsInitialized);
  EXPECT_TRUE(ads.banners.empty());
  ads.throw_on_create = false;
  // Initialisation has already succeeded, so the banners that could not be created then are
  // requested explicitly.
  manager().RequestingBanner();
  ads.fill_banners();
  manager().ShowSmallAdNetBanner();
  EXPECT_EQ(ads.banners_on_screen(), 1);
}

TEST_F(AdManager, RepeatedBannerRequestReplacesTheBanner) {
  start_ad_manager();
  ASSERT_EQ(ads.banners.size(), 3u);
  manager().RequestingBanner();
  EXPECT_TRUE(banner(0).destroyed);
  EXPECT_TRUE(banner(1).destroyed);
  // Only the two small banners are replaced, so the list grows from 3 to 5. The old entries stay
  // as destroyed, and the new top banner is at index 3.
  ASSERT_EQ(ads.banners.size(), 5u);
  EXPECT_FALSE(ads.banners[3]->destroyed);
  EXPECT_TRUE(ads.banners[3]->load_requested);
  ads.fill_banners();
  manager().ShowSmallAdNetBanner();
  EXPECT_TRUE(ads.banners[3]->on_screen());
}

TEST_F(AdManager, AdsTurnedOffMakeEveryCallHarmless) {
  // Both services must be cleared before the manager starts, so that it never sees a network at
  // all.
  services.ads = nullptr;
  services.alt_ads = nullptr;
  start_ad_manager();
  open("MainMenu");
  EXPECT_NO_THROW(press("Canvas/MainMenuPanel/RewardVideo"));
  EXPECT_FALSE(manager().ShowInterstitial());
  EXPECT_FALSE(manager().isAdsInitialized);
  EXPECT_EQ(coins(), 0);
}

TEST_F(AdManager, AltNetworkRunsTheContinuationOnce) {
  loaded_and_ready();
  int calls = 0;
  manager().AltAdNet(true, false, [&] { ++calls; });
  // The continuation runs even though no ad was shown, so a caller waiting on it is not left
  // hanging.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ads.alt.shows, 0);  // not ready yet
  ads.alt.ready = true;
  manager().AltAdNet(true, false, [&] { ++calls; });
  EXPECT_EQ(ads.alt.shows, 1);
  EXPECT_EQ(calls, 2);
  manager().AltAdNet(true, true, [&] { ++calls; });
  // The second argument asks for the main network's interstitial first, and the one loaded at the
  // start is used here.
  EXPECT_EQ(ads.interstitials[0]->shows, 1);
  EXPECT_EQ(calls, 3);
  // An empty continuation has to be accepted; invoking an empty std::function would throw. The
  // only loaded interstitial was used by the call before, so this one has nothing to show.
  manager().AltAdNet(true, true, {});
  EXPECT_EQ(ads.alt.shows, 1);  // an interstitial was asked for: the second network is not tried
}

TEST_F(AdManager, AdsScriptForwardsToTheManager) {
  loaded_and_ready();
  tl::Object& o = engine->active_scene()->create("Ads");
  auto& script = o.add<AdsScript>();
  script.ShowMediumBanner();
  // The script's medium banner is the manager's large one, at index 2.
  EXPECT_TRUE(on_screen(2));
  script.HideMediumBanner();
  script.ShowSmallBanner();
  EXPECT_FALSE(on_screen(2));
  EXPECT_TRUE(on_screen(0));
  script.HideSmallBanner();
  script.ShowInterstitial();
  EXPECT_EQ(ads.banners_on_screen(), 0);
  EXPECT_EQ(ads.interstitials[0]->shows, 1);
}

}  // namespace
}  // namespace menus_test
