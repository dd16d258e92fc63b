/*
 * Drives the main menu. Creation publishes the shared instance and fills the header; the first
 * frame raises the start panel and begins instantiating MainMenuScene asynchronously. CheckResult
 * links the two, keeping that panel up until the asset is ready. Button handlers play a sound,
 * then switch panels or side-button tints, and start a sequence when another scene must load. The
 * sky flicker runs beside all this and restarts itself after each pass.
 */
#include "menus/MM_Script.h"

#include "menus/MenuArrival.h"
#include "menus/MenuHeader.h"
#include "platform/device/Device.h"
#include "platform/store/PlayerState.h"
#include "services/CustomAnalytics.h"
#include "services/GameSettings.h"
#include "services/HarborAdsManager.h"
#include "state/Global_Scripts.h"
#include "state/SceneLoader.h"

// RewardOffBtn passes "ActiveRewardOff" to invoke as a string, so a rename has to change the op
// name here and that string together.
TL_DESCRIBE(MM_Script) {
  t.field("CameraFade", &MM_Script::CameraFade)
      .field("cash", &MM_Script::cash)
      .field("loadingText", &MM_Script::loadingText)
      .field("loadingBar", &MM_Script::loadingBar)
      .field("LoadingPanel", &MM_Script::LoadingPanel)
      .field("StartLoadingPanel", &MM_Script::StartLoadingPanel)
      .field("ExitPanel", &MM_Script::ExitPanel)
      .field("SettingPannel", &MM_Script::SettingPannel)
      .field("DailyRewardPanel", &MM_Script::DailyRewardPanel)
      .field("ProfilePanel", &MM_Script::ProfilePanel)
      .field("RewardOn", &MM_Script::RewardOn)
      .field("RewardBar", &MM_Script::RewardBar)
      .field("DailyRewardAnimator", &MM_Script::DailyRewardAnimator)
      .field("TotalQuality", &MM_Script::TotalQuality)
      .field("SideHovers", &MM_Script::SideHovers)
      .field("MMCutScebeObj", &MM_Script::MMCutScebeObj)
      .static_field("instance", &MM_Script::instance)
      .op("OnPlayButtonClicked", &MM_Script::OnPlayButtonClicked)
      .op("ProfileBtn", &MM_Script::ProfileBtn)
      .op("ProfileNoBtn", &MM_Script::ProfileNoBtn)
      .op("ProfileYesBtn", &MM_Script::ProfileYesBtn)
      .op("RewardVideoBtn", &MM_Script::RewardVideoBtn)
      .op("SettingBtn", &MM_Script::SettingBtn)
      .op("OffSetting", &MM_Script::OffSetting)
      .op("LowQualityBtn", &MM_Script::LowQualityBtn)
      .op("MediumQualityBtn", &MM_Script::MediumQualityBtn)
      .op("HighQualityBtn", &MM_Script::HighQualityBtn)
      .op("SoundOffBtn", &MM_Script::SoundOffBtn)
      .op("SoundOnBtn", &MM_Script::SoundOnBtn)
      .op("PrivacyPolicyBtn", &MM_Script::PrivacyPolicyBtn)
      .op("MoreAppsBtn", &MM_Script::MoreAppsBtn)
      .op("RateUsBtn", &MM_Script::RateUsBtn)
      .op("ShareBtn", &MM_Script::ShareBtn)
      .op("OnExit", &MM_Script::OnExit)
      .op("OnClickYes", &MM_Script::OnClickYes)
      .op("OnClickNo", &MM_Script::OnClickNo)
      .op("RewardOnBtn", &MM_Script::RewardOnBtn)
      .op("RewardOffBtn", &MM_Script::RewardOffBtn)
      .op("RewardActiveBtn", &MM_Script::RewardActiveBtn)
      .op("ActiveRewardOff", &MM_Script::ActiveRewardOff)
      .op("ClickSound", &MM_Script::ClickSound)
      .op("MMClickSound", &MM_Script::MMClickSound)
      .op("SettingClickSound", &MM_Script::SettingClickSound)
      .op("checkSideHovers", &MM_Script::checkSideHovers)
      .op("CheckResult", &MM_Script::CheckResult)
      .op("Lightning", &MM_Script::Lightning)
      .op("LoadSceneForMission", &MM_Script::LoadSceneForMission)
      .op("LoadSceneForProfile", &MM_Script::LoadSceneForProfile);
  menus::MenuHeader::describe(t, &MM_Script::Header);
}

namespace {
void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void MM_Script::on_created() {
  engine().time().target_frame_rate = 60;
  engine().time().time_scale = 1;
  // Published during creation so that code such as MainMenuLive::set_fade can reach the menu; such
  // users test it for null first.
  instance = tl::Ref<MM_Script>(this);
  start_sequence(Lightning());
  tl::Store* store = engine().store;
  // The stored mission is read with bounds 0 to level_count() - 1 and a default of 0, so with 10
  // levels the index lies between 0 and 9. Without a store it is 0.
  Global_Scripts::CurrLevelIndex =
      store ? store->get_int_within(tl::player_state::kCurrentMission, 0, tl::player_state::level_count() - 1, 0) : 0;
  if (cash) cash->text = std::to_string(store ? store->get_int(tl::player_state::kCoins) : 0);
  Header.fill(store);
}

void MM_Script::on_first_frame() {
  // Raised before the load starts, so the panel already covers the menu while the asset is
  // pending.
  set_active(StartLoadingPanel, true);
  start_sequence(LoadMainMenuScene());
  engine().screen.sleep_timeout = -1;
  // Puts the listener back to full volume each time the menu opens, so a mute set through
  // SoundOffBtn lasts only until then.
  engine().audio_listener.volume = 1;
  checkSideHovers();
  menus::arrive_at_menu(engine());
}

void MM_Script::on_frame() {
  // The coin total is read again every frame, so a change in the store shows without any handler
  // refreshing the header.
  Header.show_coins(engine().store);
  // Back only raises the confirmation; the quit request itself is made in OnClickYes.
  if (engine().input().back_pressed) set_active(ExitPanel, true);
}

// Each step pairs an exposure with the seconds to hold it, alternating 0.85 and 0.5. The holds add
// up to 8.4 seconds per pass, of which the dim 2.75 and 4.0 second steps form the long pauses
// between flashes.
tl::Sequence MM_Script::Lightning() {
  static constexpr float kSteps[10][2] = {{0.85f, 0.05f}, {0.5f, 0.1f}, {0.85f, 0.15f}, {0.5f, 2.75f}, {0.85f, 0.2f},
                                          {0.5f, 0.2f},   {0.85f, 0.2f}, {0.5f, 0.3f},  {0.85f, 0.45f}, {0.5f, 4.0f}};
  for (const auto& step : kSteps) {
    // The skybox is looked up at every step, so a replaced one is picked up mid-pass and an absent
    // one merely leaves the waits running.
    if (auto& sky = engine().render_settings.skybox) sky->set_float("_Exposure", step[0]);
    co_await tl::wait_seconds(step[1]);
  }
  // Repeats by starting a new sequence as this one finishes, so on_created needs to start it only
  // once; a second start would run two flickers at the same time.
  start_sequence(Lightning());
}

tl::Sequence MM_Script::LoadMainMenuScene() {
  // The handle is stored in a member because CheckResult polls it while this sequence is
  // suspended.
  Handle = engine().instantiate_async("MainMenuScene");
  co_await tl::wait_until([this] { return CheckResult(); });
  // Read only after the wait, when the status is Succeeded and the result can be used.
  MMCutScebeObj = Handle->result;
}

// Not a pure test: each call also sets StartLoadingPanel, hiding it on success and showing it
// otherwise. Any status but Succeeded, or no handle yet, keeps the panel up and the wait in
// LoadMainMenuScene going.
bool MM_Script::CheckResult() {
  if (Handle && Handle->status == tl::AssetStatus::Succeeded) {
    set_active(StartLoadingPanel, false);
    return true;
  }
  set_active(StartLoadingPanel, true);
  return false;
}

tl::Sequence MM_Script::LoadSceneForMission() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "Level Selection", 0.01f);
}

tl::Sequence MM_Script::LoadSceneForProfile() {
  co_await tl::run_scene_loader(*this, loadingBar, loadingText, "ProfilePanel", 0.01f);
}

void MM_Script::play(const tl::AudioClipPtr& clip) {
  if (auto* src = get<tl::AudioSource>()) src->play_one_shot(clip);
}

void MM_Script::ClickSound() { play(Click); }
void MM_Script::MMClickSound() { play(MMClick); }
void MM_Script::SettingClickSound() { play(SettingClick); }

// Handlers call this before highlight, so at most one side button stays green. Empty entries and
// objects without an Image are passed over.
void MM_Script::checkSideHovers() {
  for (auto& h : SideHovers)
    if (h)
      if (auto* img = h->get<tl::Image>()) img->color = tl::Color::white();
}

// An index outside the list or an empty entry is ignored: with five entries, highlight(5) does
// nothing, so a shorter list is accepted.
void MM_Script::highlight(int n) {
  if (n < 0 || n >= static_cast<int>(SideHovers.size()) || !SideHovers[static_cast<size_t>(n)]) return;
  if (auto* img = SideHovers[static_cast<size_t>(n)]->get<tl::Image>()) img->color = tl::Color::green();
}

// Hides both banner sizes before showing the large one, so a small banner is not left beside it.
// Does nothing without an ads manager.
void MM_Script::swap_to_large_banner() {
  if (auto ads = HarborAdsManager::Instance) {
    ads->HideLargeAdNetBanner();
    ads->HideSmallAdNetBanner();
    ads->ShowLargeAdNetBanner();
  }
}

void MM_Script::OnPlayButtonClicked() {
  play(MMClick);
  checkSideHovers();
  if (DailyRewardAnimator) DailyRewardAnimator->set_controller(nullptr);
  set_active(LoadingPanel, true);
  start_sequence(LoadSceneForMission());
  swap_to_large_banner();
}

void MM_Script::ProfileBtn() {
  play(Click);
  set_active(ProfilePanel, true);
}

void MM_Script::ProfileNoBtn() {
  play(Click);
  set_active(ProfilePanel, false);
}

void MM_Script::ProfileYesBtn() {
  swap_to_large_banner();
  play(Click);
  set_active(LoadingPanel, true);
  start_sequence(LoadSceneForProfile());
}

void MM_Script::RewardVideoBtn() {
  play(Click);
  if (auto ads = HarborAdsManager::Instance) ads->ShowAdNetRewarded(RewardType::STORE_COINS);
}

void MM_Script::SettingBtn() {
  play(SettingClick);
  checkSideHovers();
  highlight(4);
  set_active(SettingPannel, true);
}

void MM_Script::OffSetting() {
  play(Click);
  set_active(SettingPannel, false);
}

// The level doubles as the index into TotalQuality, so one loop lights the chosen marker and
// clears the others: level 1 of three gives off, on, off.
void MM_Script::set_quality(int level) {
  play(Click);
  engine().quality.level = level;
  for (int i = 0; i < static_cast<int>(TotalQuality.size()); ++i) set_active(TotalQuality[static_cast<size_t>(i)], i == level);
}

void MM_Script::LowQualityBtn() { set_quality(0); }
void MM_Script::MediumQualityBtn() { set_quality(1); }
void MM_Script::HighQualityBtn() { set_quality(2); }

void MM_Script::SoundOffBtn() {
  play(Click);
  engine().audio_listener.volume = 0;
}

void MM_Script::SoundOnBtn() {
  play(Click);
  engine().audio_listener.volume = 1;
}

// Does nothing without a device. A failed launch is logged only when the device supplies a
// message, and the caller is not told either way.
void MM_Script::open_address(const std::string& url) {
  tl::Device* d = engine().device;
  if (!d) return;
  const tl::UrlOpen r = d->open_url(url);
  if (!r.launched && !r.message.empty()) log(r.message);
}

void MM_Script::PrivacyPolicyBtn() {
  play(Click);
  checkSideHovers();
  highlight(2);
  open_address(GameSettings::get().privacy_url);
}

void MM_Script::MoreAppsBtn() {
  play(Click);
  checkSideHovers();
  highlight(5);
  open_address(GameSettings::get().publisher_url);
}

void MM_Script::RateUsBtn() {
  play(Click);
  checkSideHovers();
  highlight(6);
  open_address(GameSettings::get().rate_url);
}

void MM_Script::ShareBtn() {
  play(Click);
  checkSideHovers();
  highlight(0);
}

void MM_Script::OnExit() {
  play(Click);
  checkSideHovers();
  set_active(ExitPanel, true);
}

void MM_Script::OnClickYes() {
  play(Click);
  if (engine().device) engine().device->request_quit();
  // Closes the confirmation whether or not there was a device to take the quit request.
  set_active(ExitPanel, false);
}

void MM_Script::OnClickNo() {
  play(Click);
  set_active(ExitPanel, false);
}

void MM_Script::RewardOnBtn() {
  play(Click);
  set_active(RewardOn, false);
  set_active(RewardBar, true);
  if (DailyRewardAnimator) DailyRewardAnimator->set_controller(tl::AnimatorResources::load("Animation/RewardOnAnimator"));
}

void MM_Script::RewardOffBtn() {
  play(Click);
  set_active(RewardOn, true);
  // The bar stays active for another half second so the closing animation set below has something
  // visible to play on; hiding it at once would cut that short.
  invoke("ActiveRewardOff", 0.5f);
  if (DailyRewardAnimator) DailyRewardAnimator->set_controller(tl::AnimatorResources::load("Animation/RewardOffAnimator"));
}

void MM_Script::ActiveRewardOff() { set_active(RewardBar, false); }

void MM_Script::RewardActiveBtn() {
  play(Click);
  set_active(DailyRewardPanel, true);
  RewardOffBtn();
  // Has to come after RewardOffBtn, which assigns the closing controller that this clears. The
  // delayed ActiveRewardOff is still pending and hides the bar half a second later.
  if (DailyRewardAnimator) DailyRewardAnimator->set_controller(nullptr);
}
