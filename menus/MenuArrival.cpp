/*
 * Hides both banners before requesting the interstitial, and reports the visit only if a device
 * exists and its network is not NotReachable.
 */
#include "menus/MenuArrival.h"

#include "platform/device/Device.h"
#include "services/CustomAnalytics.h"
#include "services/HarborAdsManager.h"

namespace menus {

void arrive_at_menu(tl::Engine& e) {
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowInterstitial();
  }
  if (e.device && e.device->reachability() != tl::Reachability::NotReachable) CustomAnalytics::MainMenu("MainMenu");
}

}  // namespace menus
