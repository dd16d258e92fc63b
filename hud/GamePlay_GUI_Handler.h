#pragma once
// The gameplay scene's interface controller: set-up and asset loading, running texts,
// shot messages, start of play, pause, and the level's outcome with the ways out.
#include <string>
#include <vector>

#include "level/LevelListener.h"
#include "shooting/ShootingListener.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class GamePlay_GUI_Handler : public tl::Behaviour, public LevelListener, public ShootingListener {
  TL_COMPONENT(GamePlay_GUI_Handler, tl::Behaviour)
 public:
  // Texts and messages ("object with a text" fields carry a tl::Text on the object).
  tl::Ref<tl::Object> hitText;
  tl::Ref<tl::Object> ScoreText;
  tl::Ref<tl::Text> HuntedAnimal;
  tl::Ref<tl::Text> ObjTimerText;
  tl::Ref<tl::Text> SuccessObjTimerText;
  tl::Ref<tl::Slider> ObjTimerSlider;
  tl::Ref<tl::Slider> SuccessObjTimerSlider;
  tl::Ref<tl::Text> PTSText;
  tl::Ref<tl::Text> SocreText;
  tl::Ref<tl::Text> AnimalNameText;
  tl::Ref<tl::Text> AnimalWeightText;
  tl::Ref<tl::Text> SuccessAnimalNameText;
  tl::Ref<tl::Text> SuccessAnimalWeightText;
  tl::Ref<tl::Text> ZoomText;
  tl::Ref<tl::Text> failedText;
  tl::Ref<tl::Text> loadingText;

  // Panels and scene parts.
  tl::Ref<tl::Object> ObjectivePanel;
  tl::Ref<tl::Object> GPLoadingPanel;
  tl::Ref<tl::Object> pausedPanel;
  tl::Ref<tl::Object> successPanel;
  tl::Ref<tl::Object> failedPanel;
  tl::Ref<tl::Object> loadingPanel;
  tl::Ref<tl::Object> loadingBar;
  tl::Ref<tl::Object> controls;
  tl::Ref<tl::Object> mini_map;
  tl::Ref<tl::Object> Cf2pannel;
  tl::Ref<tl::Object> player;
  tl::Ref<tl::Object> CrossHair_Image;
  tl::Ref<tl::Object> CameraControlPad;
  tl::Ref<tl::Object> BloodImage;
  tl::Ref<tl::Object> MainPlayer;
  tl::Ref<tl::Object> GamePlayUI;
  std::vector<tl::Ref<tl::Object>> SuccessStars;
  std::vector<tl::Ref<tl::Object>> RemianingAnimals;

  // Rifle models, indexed like the gun shop's rifles.
  std::vector<tl::Ref<tl::Object>> GunsModel;
  std::vector<tl::Ref<tl::Object>> GunsBolt;
  std::vector<tl::Ref<tl::Object>> DummyGuns;

  // Per-level tables, indexed by Global_Scripts::CurrLevelIndex.
  std::vector<int> kills;
  std::vector<int> TotalPTS;
  std::vector<int> TotalStarsNum;  // indexed by the stored "Unlocked" (0..20)

  // State.
  int levelscores = 0;
  bool checksuccess = false;
  float lerp = 0;
  float process = 2;
  float leveltotal = 0;
  tl::AssetHandlePtr handle1, handle2, handle3;
  tl::Ref<tl::Object> RandomObj;
  tl::Ref<tl::Object> CutSceneObj;
  tl::Ref<tl::Object> EnvironmentObj;
  tl::AudioClipPtr Click;

  static inline tl::Ref<GamePlay_GUI_Handler>& instance = game_run.GamePlay_GUI_Handler_instance;

  // Buttons.
  void OnTapPause();
  void OnTapResume();
  void OnObjectiveOk();
  void ClaimBtn() override;
  void RewardVideoBtn();
  void OnTapNext();
  void OnTapRestart();
  void OnTapRestart_Success();
  void OnTapHome();

  // Shot messages.
  void hitText_Off() override;
  void SetOffScoreForRandom() override;
  void text_off();
  void HeadShotScore();
  void BodyShotScore();
  void BrainShotScore();
  void HeartShotScore();
  void LungsShotScore();
  void ClickSound();
  tl::Sequence StartPanel();

  // Level outcome.
  void Complete_level() override;
  void Lev_Com_Wait();
  void Level_Completed();
  void Level_Failed() override;
  void Lev_Fail_Text();
  void Lev_Fail_Wait();

  // What the level logic tells the HUD besides the outcome.
  void show_hunted_animal(const std::string& name, const std::string& weight) override;
  tl::Ref<tl::Object> blood_overlay() const override { return BloodImage; }

  // The asset loader's readiness test.
  bool ObjectsResult();

  // Writes a shot message into hitText / ScoreText and shows both (used by the bullet
  // and hit zones too).
  void show_shot_message(const std::string& hit, const std::string& score) override;

  // What the rifle and the bot use besides the shot messages.
  void show_zoom(const std::string& text) override;
  void show_camera_pad(bool on) override;
  bool level_won() const override { return checksuccess; }
  bool level_lost() const override { return failedPanel && failedPanel->active_self(); }
  bool pieces_loaded() const override { return RandomObj && CutSceneObj && EnvironmentObj; }

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  tl::Sequence LoadAssets();
  tl::Sequence LoadSceneForRestart();
  tl::Sequence LoadSceneForLevels();
  tl::Sequence LoadSceneForHome();
  void shot_score(const char* hit, const char* score, int coins, int level_score);
  void leave_ads();
  void outcome_ads();
  // A way out has been taken: a second tap must not load twice or skip a level.
  bool leaving_ = false;
};
