#pragma once
// The few calls the gameplay scene makes into the ad manager, analytics, the menus'
// statics and the shooting platform, gathered in one seam.
#include <string>

namespace tl {
class Scene;
}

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

// Menu statics.
int checkGunIndex();
void set_ActiveMission(bool active);
int mission_modeindex();  // -1 without a selection controller
void mission_click_sound();

// Shooting platform: the distance-score display and the objective tracker of the scene.
// Both return false when the scene has none.
bool add_distance_score(tl::Scene& s, int score, float distance);
bool enemy_killed(tl::Scene& s);

}  // namespace gameplay_links
