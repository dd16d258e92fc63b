#include "hud/GameplayLinks.h"

#include "menus/Guns_Selection.h"
#include "menus/MissionSelection.h"
#include "platform/shooting/DistanceScore.h"
#include "platform/shooting/ObjectiveTracker.h"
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

int checkGunIndex() { return Guns_Selection::checkGunIndex; }
void set_ActiveMission(bool active) { MissionSelection::ActiveMission = active; }
int mission_modeindex() {
  MissionSelection* m = MissionSelection::instance.get();
  return m ? m->modeindex : -1;
}
void mission_click_sound() {
  if (MissionSelection* m = MissionSelection::instance.get()) m->ClickSound();
}

bool add_distance_score(tl::Scene& s, int score, float distance) {
  tl::DistanceScore* display = s.find_first<tl::DistanceScore>();
  if (!display) return false;
  display->add_score(score, distance);
  return true;
}

bool enemy_killed(tl::Scene&) {
  tl::ObjectiveTracker* tracker = tl::ObjectiveTracker::instance.get();
  if (!tracker) return false;
  tracker->enemy_killed();
  return true;
}

}  // namespace gameplay_links
