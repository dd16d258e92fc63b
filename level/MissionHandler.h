#pragma once
// A simpler target builder for mission scenes: several kinds of target, a given number
// of each, at spawn points taken in order.
#include <vector>

#include "platform/core/Engine.h"
#include "state/GameState.h"

class MissionHandler : public tl::Behaviour {
  TL_COMPONENT(MissionHandler, tl::Behaviour)
 public:
  int animalsPos = 0;
  std::vector<int> isallocated;
  tl::Ref<tl::Object> Targets_Root;
  int Total_TargetCount = 0;
  tl::Ref<tl::Object> MainPlayer;
  std::vector<int> TargetCount;
  std::vector<tl::Ref<tl::Object>> TargetsObject;
  std::vector<tl::Ref<tl::Object>> RandomPostions;
  std::vector<tl::Ref<tl::Object>> PlayerPostions;
  int PlayerPosNo = 0;
  std::vector<tl::Ref<tl::Object>> EnableObjects;
  std::vector<tl::Ref<tl::Object>> DisableObjects;

  // Declared for scene code; the class never registers itself.
  static inline tl::Ref<MissionHandler>& instance = game_run.MissionHandler_instance;

  void Target_Instantiater();
  void EnemyGenerator(int TargetIndex);
  void AssignedTarget_RandomPostion(int TempIndex);
  void AssignedPlayer_RandomPostion(int TempIndex);
  void ActiveMainPlayer(tl::Object* player);
  void NewOnes();
  void EnvironmentGenerator(int TempIndex);

  // The targets this handler created, in creation order.
  const std::vector<tl::Ref<tl::Object>>& created() const { return created_; }

  void on_created() override;
  void on_first_frame() override;

 private:
  void ActiveMainPlayerByName(std::string path);
  void apply_object_lists();
  std::vector<tl::Ref<tl::Object>> created_;
};
