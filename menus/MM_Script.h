/*
 * Button handlers act on widget references held as public fields, slow work runs as sequences, and
 * the three engine hooks set the screen up and refresh it. The private helpers hold the steps that
 * several handlers share.
 */
#pragma once
// The main menu's controller: header, play and profile, settings, daily-reward side bar,
// rewarded video, outside pages and the exit confirmation.
#include <string>
#include <vector>

#include "menus/MenuHeader.h"
#include "platform/core/Animation.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class MM_Script : public tl::Behaviour {
  TL_COMPONENT(MM_Script, tl::Behaviour)
 public:
  tl::Ref<tl::Object> CameraFade;
  tl::AudioClipPtr Click, MMClick, SettingClick;
  tl::Ref<tl::Text> cash;
  tl::Ref<tl::Text> loadingText;
  tl::Ref<tl::Object> loadingBar, LoadingPanel;
  tl::Ref<tl::Object> StartLoadingPanel;
  tl::Ref<tl::Object> ExitPanel, SettingPannel, DailyRewardPanel, ProfilePanel;
  tl::Ref<tl::Object> RewardOn, RewardBar;
  tl::Ref<tl::Animator> DailyRewardAnimator;
  // The player header, on the screen and on the loading panel.
  menus::MenuHeader Header;
  // Indexed by quality level: 0 low, 1 medium, 2 high.
  std::vector<tl::Ref<tl::Object>> TotalQuality;
  // The order is fixed by the handlers: 0 share, 2 privacy policy, 4 settings, 5 more apps, 6
  // rating.
  std::vector<tl::Ref<tl::Object>> SideHovers;  // each carries an Image
  // Assigned by LoadMainMenuScene once its load has succeeded.
  tl::Ref<tl::Object> MMCutScebeObj;
  tl::AssetHandlePtr Handle;

  // A reference to the slot in game_run, not a separate copy, so assigning it changes the shared
  // state.
  static inline tl::Ref<MM_Script>& instance = game_run.MM_Script_instance;

  void OnPlayButtonClicked();
  void ProfileBtn();
  void ProfileNoBtn();
  void ProfileYesBtn();
  void RewardVideoBtn();
  void SettingBtn();
  void OffSetting();
  void LowQualityBtn();
  void MediumQualityBtn();
  void HighQualityBtn();
  void SoundOffBtn();
  void SoundOnBtn();
  void PrivacyPolicyBtn();
  void MoreAppsBtn();
  void RateUsBtn();
  void ShareBtn();
  void OnExit();
  void OnClickYes();
  void OnClickNo();
  void RewardOnBtn();
  void RewardOffBtn();
  void RewardActiveBtn();
  void ActiveRewardOff();
  void ClickSound();
  void MMClickSound();
  void SettingClickSound();
  void checkSideHovers();
  // Polled by LoadMainMenuScene until it returns true; it also switches StartLoadingPanel.
  bool CheckResult();

  tl::Sequence Lightning();
  tl::Sequence LoadSceneForMission();
  tl::Sequence LoadSceneForProfile();
  tl::Sequence LoadMainMenuScene();

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  void play(const tl::AudioClipPtr& clip);
  void highlight(int n);
  void set_quality(int level);
  void open_address(const std::string& url);
  void swap_to_large_banner();
};
