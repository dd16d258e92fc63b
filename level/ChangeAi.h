#pragma once
// A calm animal that is replaced by its aggressive model once the player comes close.
#include "platform/Navigation.h"
#include "platform/core/Engine.h"

class ChangeAi : public tl::Behaviour {
  TL_COMPONENT(ChangeAi, tl::Behaviour)
 public:
  tl::Ref<tl::NavMeshAgent> navAgent;
  float distance = 0;
  tl::Ref<tl::Object> AggrasiveModel;
  tl::Ref<tl::Object> Target;
  float max_followdistance = 25;

  void InstiateAggrasiveAnimal();

  void on_first_frame() override;
  void on_frame() override;
};
