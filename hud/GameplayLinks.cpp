/*
 * Forwards the gameplay scene's calls to the ad manager, analytics and the menus. Ad calls go
 * through one helper that drops them while no manager instance exists, analytics calls go straight
 * to static functions, and menu calls go through function pointers that are tested first because
 * they may still be null.
 */
#include "hud/GameplayLinks.h"

#include "services/CloudCustomAnalytics.h"
#include "services/CustomAnalytics.h"
#include "services/HarborAdsManager.h"

namespace gameplay_links {

namespace {
template <class F>
void ads(F&& f) {
  if (HarborAdsManager* m = HarborAdsManager::Instance.get()) f(*m);
}
}  // namespace

void HideLargeAdNetBanner() { ads([](HarborAdsManager& m) { m.HideLargeAdNetBanner(); }); }
void HideSmallAdNetBanner() { ads([](HarborAdsManager& m) { m.HideSmallAdNetBanner(); }); }
void ShowBSmallAdNetBanner() { ads([](HarborAdsManager& m) { m.ShowBSmallAdNetBanner(); }); }
void ShowSmallAdNetBanner() { ads([](HarborAdsManager& m) { m.ShowSmallAdNetBanner(); }); }
void ShowLargeAdNetBanner() { ads([](HarborAdsManager& m) { m.ShowLargeAdNetBanner(); }); }
void ShowInterstitial() { ads([](HarborAdsManager& m) { m.ShowInterstitial(); }); }
void ShowAdNetRewardedStoreCoins() { ads([](HarborAdsManager& m) { m.ShowAdNetRewarded(RewardType::STORE_COINS); }); }

void LevelPause(int level) { CustomAnalytics::LevelPause(level); }
void logLevelPaused(const std::string& level) { CloudCustomAnalytics::logLevelPaused(level); }

// The function-local static is built on first use, so hooks installed during static initialisation
// never meet an unconstructed object.
MenuHooks& menu_hooks() {
  static MenuHooks hooks;
  return hooks;
}
int checkGunIndex() { return menu_hooks().checkGunIndex ? menu_hooks().checkGunIndex() : 0; }
void set_ActiveMission(bool active) {
  if (menu_hooks().set_ActiveMission) menu_hooks().set_ActiveMission(active);
}

}  // namespace gameplay_links
