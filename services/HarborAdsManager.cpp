/*
 * Requests, shows and reloads banners, interstitials and rewarded videos on the first ad network,
 * and passes some calls to a second one. The surviving instance initialises on its first frame if
 * a connection exists, then advances the network every frame so that callbacks can reach the
 * handlers. Show calls for banners and interstitials check the connection, then initialisation,
 * then whether an ad is loaded. The loading flags link requests to handlers, while the kind of a
 * rewarded video travels through the store from the show call to the reward handler.
 */
#include "services/HarborAdsManager.h"

#include "platform/ads/ServiceSet.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "services/GameSettings.h"

TL_DESCRIBE(HarborAdsManager) {
  t.static_field("Instance", &HarborAdsManager::Instance)
      .field("adnet_AppID", &HarborAdsManager::adnet_AppID)
      .field("adnet_InterID", &HarborAdsManager::adnet_InterID)
      .field("adnet_BannerID", &HarborAdsManager::adnet_BannerID)
      .field("RewardedAdKey", &HarborAdsManager::RewardedAdKey)
      .field("altID", &HarborAdsManager::altID)
      .field("isInternetAvailable", &HarborAdsManager::isInternetAvailable)
      .field("isAdsInitialized", &HarborAdsManager::isAdsInitialized)
      .field("bannerOnce", &HarborAdsManager::bannerOnce)
      .field("bannerOnce2", &HarborAdsManager::bannerOnce2)
      .field("isRewardedLoading", &HarborAdsManager::isRewardedLoading)
      .field("UseTestAds", &HarborAdsManager::UseTestAds)
      .op("ShowSmallAdNetBanner", &HarborAdsManager::ShowSmallAdNetBanner)
      .op("ShowBSmallAdNetBanner", &HarborAdsManager::ShowBSmallAdNetBanner)
      .op("ShowLargeAdNetBanner", &HarborAdsManager::ShowLargeAdNetBanner)
      .op("HideSmallAdNetBanner", &HarborAdsManager::HideSmallAdNetBanner)
      .op("HideLargeAdNetBanner", &HarborAdsManager::HideLargeAdNetBanner)
      .op("ShowInterstitial", &HarborAdsManager::ShowInterstitial)
      .op("ShowAdNetRewarded", &HarborAdsManager::ShowAdNetRewarded)
      .op("InitializeAds", &HarborAdsManager::InitializeAds)
      .op("InitAltAds", &HarborAdsManager::InitAltAds)
      .op("CheckInitialization", &HarborAdsManager::CheckInitialization)
      .op("IsInternetConnection", &HarborAdsManager::IsInternetConnection)
      .op("RequestingBanner", &HarborAdsManager::RequestingBanner)
      .op("RequestingMediumBanner", &HarborAdsManager::RequestingMediumBanner)
      .op("RequestInterstitial", &HarborAdsManager::RequestInterstitial)
      .op("LoadRewardedVideo", &HarborAdsManager::LoadRewardedVideo)
      .op("IsAdNetRewardedAdReady", &HarborAdsManager::IsAdNetRewardedAdReady);
}

namespace {
// Every failure of a network is swallowed: the game goes on without the ad.
template <class F>
void quietly(F&& f) {
  // Code inside the block can throw to skip its remaining steps, which is how the callers below
  // leave early when a network or banner is missing.
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

// Null means that the engine has no service set or that no ad network was chosen. Callers must
// test for it.
tl::AdNetwork* HarborAdsManager::network() const {
  auto* s = tl::services_of(engine());
  return s ? s->ads : nullptr;
}

tl::AltAdNetwork* HarborAdsManager::alt_network() const {
  auto* s = tl::services_of(engine());
  return s ? s->alt_ads : nullptr;
}

void HarborAdsManager::on_created() {
  // The first manager wins. A later one destroys its own object and returns before it can replace
  // Instance or swap in the test ids.
  if (Instance && Instance.get() != this) {
    scene().destroy(object());
    return;
  }
  Instance = self();
  engine().keep_across_loads(object().root() ? *object().root() : object());
  // Must happen before the first frame, when InitializeAds() starts using these ids. The app id
  // and the rewarded key stay as they were.
  if (UseTestAds) {
    adnet_BannerID = GameSettings::get().ad_test_banner_id;
    adnet_InterID = GameSettings::get().ad_test_interstitial_id;
  }
}

void HarborAdsManager::on_first_frame() {
  // Keeps a rejected duplicate from starting the network if it still receives a first frame.
  if (Instance.get() != this) return;
  // Cleared before InitializeAds(), which requests a banner only while its flag is false.
  bannerOnce = false;
  bannerOnce2 = false;
  if (IsInternetConnection()) InitializeAds();
  else isAdsInitialized = false;
}

void HarborAdsManager::on_frame() {
  // The network's clock is real time; its notifications arrive here, on the main thread.
  if (Instance.get() != this) return;
  // Unscaled time keeps the ad clock running while the game's time scale is 0.
  if (tl::AdNetwork* n = network()) quietly([&] { n->advance(engine().time().unscaled_delta_time); });
}

// Refreshes isInternetAvailable on every call. A missing device counts as offline.
bool HarborAdsManager::IsInternetConnection() {
  const tl::Device* d = engine().device;
  isInternetAvailable = d && d->reachability() != tl::Reachability::NotReachable;
  return isInternetAvailable;
}

void HarborAdsManager::InitAltAds() {
  // The second network is told about test mode through a flag, whereas the first one gets
  // different ids.
  if (tl::AltAdNetwork* alt = alt_network()) alt->initialize(altID, UseTestAds);
}

void HarborAdsManager::InitializeAds() {
  quietly([&] {
    // Comes before the network test, so the second network is initialised even when the first is
    // absent.
    InitAltAds();
    tl::AdNetwork* n = network();
    if (!n) throw tl::AdError("ads are off");
    n->initialize(adnet_AppID);
    LoadRewardedVideo();
    if (!bannerOnce) RequestBanner();
    if (!bannerOnce2) RequestLargeBanner();
    RequestInterstitial();
    // Reached only if the network exists and its initialize() did not throw. The requests above
    // swallow their own failures, so true does not mean that any ad has loaded. After a failure
    // the flag stays false and the next CheckInitialization() tries again.
    isAdsInitialized = true;
  });
}

// Returns false on the call that starts initialisation, even if that succeeds. The caller drops
// its request this time, and a later call gets through.
bool HarborAdsManager::CheckInitialization() {
  if (isAdsInitialized) return true;
  InitializeAds();
  return false;
}

// ---------------------------------------------------------------- banners

void HarborAdsManager::RequestingBanner() {
  // Once a small banner has loaded, this does nothing. Before that, it replaces both small banners
  // with new requests.
  if (!bannerOnce) RequestBanner();
}

void HarborAdsManager::RequestingMediumBanner() {
  if (!bannerOnce2) RequestLargeBanner();
}

namespace {
// A request made again while a banner still exists replaces it with a fresh one, so an
// initialisation that failed half-way does not leave the game without that banner.
void request_banner(std::shared_ptr<tl::AdBanner>& view, tl::AdNetwork* n, const std::string& unit, tl::AdSize size,
                    tl::AdPosition pos, std::function<void()> on_loaded) {
  quietly([&] {
    if (view) {
      // The slot is emptied before destroy() runs, so if that throws, no pointer to the old banner
      // remains. The new request is then skipped as well.
      auto old = std::move(view);
      view.reset();
      old->destroy();
    }
    if (!n) throw tl::AdError("ads are off");
    view = n->create_banner(unit, size, pos);
    // Set before load(), so a notification sent during loading finds its handler.
    view->on_loaded = std::move(on_loaded);
    view->load();
  });
}
}  // namespace

void HarborAdsManager::RequestBanner() {
  // The callbacks hold this reference and test it, because a banner can outlive the manager.
  auto me = self();
  request_banner(smallBannerView, network(), adnet_BannerID, tl::AdSize::Banner, tl::AdPosition::Top, [me] {
    if (me) me->HandleAdLoaded();
  });
  // The second small banner uses the same unit id at another position. Both report to
  // HandleAdLoaded() and share bannerOnce, so the first to load sets the flag for the pair.
  request_banner(smallBannerViewB, network(), adnet_BannerID, tl::AdSize::Banner, tl::AdPosition::BottomLeft, [me] {
    if (me) me->HandleAdLoaded();
  });
}

void HarborAdsManager::RequestLargeBanner() {
  auto me = self();
  request_banner(largeBannerView, network(), adnet_BannerID, tl::AdSize::MediumRectangle, tl::AdPosition::BottomLeft,
                 [me] {
                   if (me) me->HandleLargeBannerAdLoaded();
                 });
}

void HarborAdsManager::HandleAdLoaded(const AdEventArgs&) {
  // The first load hides the small banners, so they wait for a show call instead of appearing as
  // soon as they arrive. Each hide has its own quietly() block so that a failure in one does not
  // skip the other.
  if (!bannerOnce) {
    quietly([&] {
      if (smallBannerView) smallBannerView->hide();
    });
    quietly([&] {
      if (smallBannerViewB) smallBannerViewB->hide();
    });
  }
  bannerOnce = true;
}

void HarborAdsManager::HandleLargeBannerAdLoaded(const AdEventArgs&) {
  // Same rule as for the small banners, but with its own flag, so the large banner loads and hides
  // independently of them.
  if (!bannerOnce2)
    quietly([&] {
      if (largeBannerView) largeBannerView->hide();
    });
  bannerOnce2 = true;
}

void HarborAdsManager::ShowSmallAdNetBanner() {
  // Tested first so that no initialisation is attempted while offline.
  if (!IsInternetConnection()) return;
  if (!CheckInitialization()) return;
  if (!bannerOnce) return;
  quietly([&] {
    if (!smallBannerView) throw tl::AdError("no banner");
    smallBannerView->show();
  });
}

void HarborAdsManager::ShowBSmallAdNetBanner() {
  if (!IsInternetConnection()) return;
  if (!CheckInitialization()) return;
  if (!bannerOnce) return;
  quietly([&] {
    if (!smallBannerViewB) throw tl::AdError("no banner");
    smallBannerViewB->show();
  });
}

void HarborAdsManager::ShowLargeAdNetBanner() {
  if (!IsInternetConnection()) return;
  if (!CheckInitialization()) return;
  // The large banner waits for bannerOnce2; a loaded small banner does not count.
  if (!bannerOnce2) return;
  quietly([&] {
    if (!largeBannerView) throw tl::AdError("no banner");
    largeBannerView->show();
  });
}

void HarborAdsManager::HideSmallAdNetBanner() {
  // While nothing has loaded, the && stops before CheckInitialization(), so a hide call does not
  // start the network.
  if (bannerOnce && CheckInitialization()) {
    quietly([&] {
      if (smallBannerView) smallBannerView->hide();
    });
    quietly([&] {
      if (smallBannerViewB) smallBannerViewB->hide();
    });
  } else {
    bannerOnce = false;
  }
}

void HarborAdsManager::HideLargeAdNetBanner() {
  if (bannerOnce2 && CheckInitialization()) {
    quietly([&] {
      if (largeBannerView) largeBannerView->hide();
    });
  } else {
    bannerOnce2 = false;
  }
}

// ---------------------------------------------------------------- interstitial

void HarborAdsManager::RequestInterstitial() {
  quietly([&] {
    tl::AdNetwork* n = network();
    if (!n) throw tl::AdError("ads are off");
    // Each request makes a new object and drops the reference to the previous one, whether or not
    // that one was shown.
    interstitial = n->create_interstitial(adnet_InterID);
    interstitial->load();
  });
}

bool HarborAdsManager::ShowInterstitial() {
  if (!IsInternetConnection()) return false;
  if (!CheckInitialization()) return false;
  try {
    if (interstitial && interstitial->is_loaded()) {
      interstitial->show();
      // Starts loading the next interstitial as soon as this one is shown. A failure there is
      // swallowed inside RequestInterstitial(), so the result is still true.
      RequestInterstitial();
      return true;
    }
  } catch (...) {
  }
  // Reached when nothing is loaded or when is_loaded() or show() throws, so true means that show()
  // returned normally.
  return false;
}

// ---------------------------------------------------------------- rewarded video

void HarborAdsManager::LoadRewardedVideo() {
  log(std::string("HB >> AdNet:rad:isLoading:") + (isRewardedLoading ? "True" : "False"));
  // Allows one load at a time. The handlers clear the flag when the ad loads, fails, opens or
  // closes.
  if (isRewardedLoading) return;
  quietly([&] {
    tl::AdNetwork* n = network();
    if (!n) throw tl::AdError("ads are off");
    rewardedAd = n->create_rewarded(RewardedAdKey);
    auto me = self();
    rewardedAd->on_loaded = [me] {
      if (me) me->HandleRewardedAdLoaded();
    };
    rewardedAd->on_failed_to_load = [me](const std::string& m) {
      if (me) me->HandleRewardedAdFailedToLoad({nullptr, m});
    };
    rewardedAd->on_opening = [me] {
      if (me) me->HandleRewardedAdOpening();
    };
    rewardedAd->on_failed_to_show = [me](const std::string& m) {
      if (me) me->HandleRewardedAdFailedToShow({nullptr, m});
    };
    rewardedAd->on_earned_reward = [me](const tl::AdReward&) {
      if (me) me->HandleUserEarnedReward();
    };
    rewardedAd->on_closed = [me] {
      if (me) me->HandleRewardedAdClosed();
    };
    log("HB >> AdNet:rad:Request");
    rewardedAd->load();
    // Follows load(), so a throw from it leaves the flag false and a later call can try again.
    isRewardedLoading = true;
  });
}

bool HarborAdsManager::IsAdNetRewardedAdReady() { return rewardedAd && rewardedAd->is_loaded(); }

void HarborAdsManager::ShowAdNetRewarded(RewardType reward) {
  if (IsAdNetRewardedAdReady()) {
    // Saved before the video starts, because HandleUserEarnedReward() reads the kind back from the
    // store.
    if (tl::Store* s = engine().store) s->set_int(tl::player_state::kRewardType, static_cast<int>(reward));
    ShowAdNetRewardedVideo();
  } else {
    log("HB >> AdNet:rAd:NotLoaded:CheckAltRad");
    // Nothing is shown on this call. It only starts a load, unless one is already running, so that
    // a later call may find a video ready.
    LoadRewardedVideo();
  }
}

void HarborAdsManager::ShowAdNetRewardedVideo() {
  quietly([&] {
    if (rewardedAd) rewardedAd->show();
  });
}

void HarborAdsManager::HandleRewardedAdLoaded(const AdEventArgs&) {
  log("HB >> AdNet:rad:Loaded");
  isRewardedLoading = false;
}

void HarborAdsManager::HandleRewardedAdFailedToLoad(const AdEventArgs&) {
  // Does not retry by itself. Clearing the flag lets the next LoadRewardedVideo() through.
  isRewardedLoading = false;
  log("HB >> AdNet:rad:isLoading:False");
}

void HarborAdsManager::HandleRewardedAdOpening(const AdEventArgs&) {
  isRewardedLoading = false;
  log("HB >> AdNet:rad:Displaying");
}

void HarborAdsManager::HandleRewardedAdFailedToShow(const AdEventArgs& args) {
  isRewardedLoading = false;
  log("HB >> AdNet:rad:ShowError: " + args.message);
}

void HarborAdsManager::HandleUserEarnedReward(const AdEventArgs&) {
  const tl::Store* s = engine().store;
  // Without a store the kind is 0, which is STORE_COINS, and grant() then has no store to credit.
  grant(s ? s->get_int(tl::player_state::kRewardType) : 0);
  log("HB >> AdNet:rad:RewardGiven");
}

void HarborAdsManager::HandleRewardedAdClosed(const AdEventArgs&) {
  // Must be cleared before LoadRewardedVideo() below, which returns at once while the flag is set.
  // The reload prepares the next video.
  isRewardedLoading = false;
  log("HB >> AdNet:rad:Closed");
  LoadRewardedVideo();
}

// Kind 0 adds 200 coins in one atomic store update. Kinds 1 to 3 are only logged here and change
// no saved state, and a value such as 7 falls to the default.
void HarborAdsManager::grant(int kind) {
  switch (static_cast<RewardType>(kind)) {
    case RewardType::STORE_COINS:
      if (tl::Store* s = engine().store) s->atomically([&] { tl::player_state::add_coins(*s, 200); });
      log("HB >> STORE_COINS has been rewarded");
      break;
    case RewardType::UNLOCK_SKINS: log("HB >> UNLOCK_SKINS has been rewarded"); break;
    case RewardType::UNLOCK_MASK: log("HB >> UNLOCK_MASK has been rewarded"); break;
    case RewardType::REVIVE: log("HB >> REVIVE has been rewarded"); break;
    default: break;  // an unknown kind grants nothing
  }
}

// ---------------------------------------------------------------- second network

void HarborAdsManager::AltAdNet(bool showAlt, bool showInterstitial, delayFunCall delayfun) {
  // The continuation runs once whatever happens, without waiting for the ad to close.
  quietly([&] {
    // The interstitial takes precedence: with both flags true, the second network is not tried,
    // even if the interstitial could not be shown.
    if (showInterstitial) {
      ShowInterstitial();
    } else if (showAlt) {
      tl::AltAdNetwork* alt = alt_network();
      if (alt && alt->is_ready()) alt->show();
    }
  });
  // An empty function is skipped, and an exception thrown by the continuation is swallowed too.
  if (delayfun) quietly(delayfun);
}
