#pragma once
// The gameplay scene's level builder: the level's targets, time limit, spawn points and
// pre-placed group, the turning sky and its lightning, and the thermal-vision switch.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class LevelsHandler : public tl::Behaviour {
  TL_COMPONENT(LevelsHandler, tl::Behaviour)
 public:
  // Per-level tables, indexed by Global_Scripts::CurrLevelIndex.
  std::vector<int> TargetCount;
  std::vector<float> TimeCount;
  std::vector<std::string> AnimalNames;
  std::vector<float> AnimalWeights;

  tl::Ref<tl::Object> Targets_Root;
  tl::Ref<tl::Object> Player_Root;
  tl::Ref<tl::Object> AllLevels;
  tl::Ref<tl::Object> TargetsObject;
  tl::Ref<tl::Object> MainPlayer;
  int PlayerPosNo = 0;
  float SpeedMove = 1;
  tl::Ref<tl::Image> infraimg;
  float infraTime = 5;
  float TempinfraTime = 5;
  tl::Ref<tl::Button> infra_btn;

  int Total_TargetCount = 0;
  std::vector<tl::Ref<tl::Object>> RandomPostions;
  std::vector<int> isallocated;
  std::vector<tl::Ref<tl::Object>> PlayerPostions;
  std::vector<tl::Ref<tl::Object>> Animals;

  static inline tl::Ref<LevelsHandler>& instance = game_run.LevelsHandler_instance;
  static inline bool& isInfrared = game_run.isInfrared;

  void Target_Instantiater();
  void EnemyGenerator(int animalCount);
  void AssignedTarget_RandomPostion(int TempIndex);
  void AssignedPlayer_RandomPostion(int TempIndex);
  void ActiveMainPlayer(tl::Object* player);
  void SkipAllCutscenes();
  void Infra_Active(tl::Button* btn);
  void EnvironmentGenerator(int TempIndex);

  // Which child of TargetsObject a level's targets are copied from.
  static int template_index_for_level(int level);

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;

 private:
  // Scene bindings name objects by path (a button cannot pass itself through scene data).
  void Infra_ActiveByName(std::string button_path);
  void ActiveMainPlayerByName(std::string path);
  void apply_infrared_view();
  tl::Sequence Lightning();
  tl::Sequence InfraCoolDown();
};
