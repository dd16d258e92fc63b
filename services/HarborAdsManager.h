#pragma once
// The one object through which the game shows ads. It tolerates every missing piece (no
// network, nothing loaded, not initialised) by doing nothing, so callers never check first.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdNetwork.h"
#include "platform/core/Engine.h"
#include "state/GameState.h"

enum class RewardType : int { STORE_COINS = 0, UNLOCK_SKINS = 1, UNLOCK_MASK = 2, REVIVE = 3 };

// What a network notification carries to its handler.
struct AdEventArgs {
  const void* sender = nullptr;
  std::string message;  // the network's error text, for the failure notifications
};

class HarborAdsManager : public tl::Behaviour {
  TL_COMPONENT(HarborAdsManager, tl::Behaviour)
 public:
  using delayFunCall = std::function<void()>;

  static inline tl::Ref<HarborAdsManager>& Instance = game_run.HarborAdsManager_Instance;

  std::string adnet_AppID;
  std::string adnet_InterID;
  std::string adnet_BannerID;
  std::string RewardedAdKey = "";
  std::string altID;
  bool isInternetAvailable = false;
  bool isAdsInitialized = false;
  bool bannerOnce = false;
  bool bannerOnce2 = false;
  std::shared_ptr<tl::AdBanner> smallBannerView;
  std::shared_ptr<tl::AdBanner> smallBannerViewB;
  std::shared_ptr<tl::AdBanner> largeBannerView;
  std::shared_ptr<tl::AdInterstitial> interstitial;
  std::shared_ptr<tl::AdRewarded> rewardedAd;
  bool isRewardedLoading = false;
  bool UseTestAds = false;

  void ShowSmallAdNetBanner();
  void ShowBSmallAdNetBanner();
  void ShowLargeAdNetBanner();
  void HideSmallAdNetBanner();
  void HideLargeAdNetBanner();
  bool ShowInterstitial();
  void ShowAdNetRewarded(RewardType reward);

  void InitializeAds();
  void InitAltAds();
  bool CheckInitialization();
  bool IsInternetConnection();
  void RequestingBanner();
  void RequestingMediumBanner();
  void RequestInterstitial();
  void LoadRewardedVideo();
  void ShowAdNetRewardedVideo();
  bool IsAdNetRewardedAdReady();
  void AltAdNet(bool showAlt, bool showInterstitial, delayFunCall delayfun);

  // Notification handlers.
  void HandleAdLoaded(const AdEventArgs& args = {});
  void HandleLargeBannerAdLoaded(const AdEventArgs& args = {});
  void HandleRewardedAdLoaded(const AdEventArgs& args = {});
  void HandleRewardedAdFailedToLoad(const AdEventArgs& args = {});
  void HandleRewardedAdOpening(const AdEventArgs& args = {});
  void HandleRewardedAdFailedToShow(const AdEventArgs& args = {});
  void HandleRewardedAdClosed(const AdEventArgs& args = {});
  void HandleUserEarnedReward(const AdEventArgs& args = {});

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  void RequestBanner();
  void RequestLargeBanner();
  void grant(int kind);
  tl::AdNetwork* network() const;
  tl::AltAdNetwork* alt_network() const;
  // The manager that owns this one's notifications; empty once it is gone.
  tl::Ref<HarborAdsManager> self() { return tl::Ref<HarborAdsManager>(this); }
};
