#pragma once
// The few calls the gameplay scene makes into the ad manager, analytics and the menus'
// statics, gathered in one seam.
#include <string>

namespace gameplay_links {

// Ad manager.
void HideLargeAdNetBanner();
void HideSmallAdNetBanner();
void ShowBSmallAdNetBanner();
void ShowSmallAdNetBanner();
void ShowLargeAdNetBanner();
void ShowInterstitial();
void ShowAdNetRewardedStoreCoins();

// Analytics.
void LevelPause(int level);
void logLevelPaused(const std::string& level);

// What the gameplay scene reads from and hands back to the menus around it. The menus
// stand above the HUD, so they install these when the program starts (menus/MenuLinks.cpp);
// until then the rifle is 0 and the level-list shortcut goes nowhere.
struct MenuHooks {
  int (*checkGunIndex)() = nullptr;              // Guns_Selection.checkGunIndex
  void (*set_ActiveMission)(bool) = nullptr;     // MissionSelection.ActiveMission
};
MenuHooks& menu_hooks();
int checkGunIndex();
void set_ActiveMission(bool active);

}  // namespace gameplay_links
