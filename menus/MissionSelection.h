#pragma once
// The selection screen: four modes (only the first plays), the environment and the
// twenty levels with their locks and stars.
#include <string>
#include <vector>

#include "menus/LevelStars.h"
#include "menus/MenuHeader.h"
#include "platform/core/Animation.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class MissionSelection : public tl::Behaviour {
  TL_COMPONENT(MissionSelection, tl::Behaviour)
 public:
  MissionSelection() { TimePause = 0.005f; }

  tl::AudioClipPtr Click;

  // Panels and buttons.
  tl::Ref<tl::Object> ModesPanel, ModesContainer, LevelsPanel, LevelsRect, ModeBack, LevelBack;
  tl::Ref<tl::Object> MissionPanel, LockedMissionPanel, LockedModePanel, UnlockMissionBG, LockedPanel, OkBtn;
  tl::Ref<tl::Object> ProfilePanel, loadingPanel, loadingBar;
  tl::Ref<tl::Text> loadingText;

  // Modes.
  std::vector<std::string> TotalModes;            // pictures
  std::vector<tl::Ref<tl::Image>> TotalModeHovers;  // highlight images
  tl::Ref<tl::Image> ModeImg, UnlockModeImg;
  int modeindex = 0;

  // Locked-mode message.
  tl::Ref<tl::Text> DlgBar_Text;
  float TimePause = 0;
  std::string Complete_Text;
  std::vector<std::string> CharText;  // one character each (UTF-8 safe)

  // Level list.
  std::vector<tl::Ref<tl::Object>> LevelsAnim;
  std::vector<LevelStars> OurStars;
  std::vector<int> TotalStarsNum;
  tl::Ref<tl::RectTransform> LevelContainer;
  std::vector<float> X_Axis;
  float checkpos = 0;
  int UnlockedLevels = 0;
  int checkLevelStars = 0;

  // The player header, on the screen and on the loading panel.
  menus::MenuHeader Header;

  static inline bool& ActiveMission = game_run.ActiveMission;
  static inline tl::Ref<MissionSelection>& instance = game_run.MissionSelection_instance;

  void SafariModeBtn();
  void SniperModeBtn();
  void ClassicModeBtn();
  void FreeModeBtn();
  void LockedOkBtn();
  void Environmen_Sel(bool Snow);
  void SelectLevel(int index);
  void LevelBackBtn();
  void ModeBackBtn();
  void GoToMainMenu();
  void LockOkBtn();
  void ProfileBtn();
  void ProfileYesBtn();
  void ProfileNoBtn();
  void Select_Env();
  void LevelSelected();
  void Backtomain();
  void backtoLevel();
  void CheckLock(int lvlindex);
  void CheckLevelAnim();
  void AllLevelAnimations();
  void levelposition();
  void SetOffModesHover();
  void ShowDlgBar(std::string messege);
  void ClickSound();
  void Start_();

  tl::Sequence typeText();
  tl::Sequence LoadScene();
  tl::Sequence LoadSceneForProfile();

  void on_created() override;
  void on_enabled() override;
  void on_frame() override;

  // Named delayed steps of the locked-mode panel.
  void ShowLockedMessage(int slot);
  void SetOkBtn();

 private:
  void locked_mode(int slot);
  void play(const tl::AudioClipPtr& clip);
  void fill_header();
};
