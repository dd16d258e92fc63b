#pragma once
// An animal's thermal look: its body glows while thermal vision is on and switches back
// shortly before the thermal period ends.
#include <vector>

#include "level/LevelsHandler.h"
#include "platform/core/Render.h"

class InfraredHandler : public tl::Behaviour {
  TL_COMPONENT(InfraredHandler, tl::Behaviour)
 public:
  bool isInfrared = false;
  bool IsStandred = false;
  tl::MaterialPtr InfraredMaterials;
  tl::MaterialPtr StandredMaterial;
  tl::Ref<LevelsHandler> levelsContollerObject;
  std::vector<tl::Ref<tl::Object>> InfraradParts;

  void StandredMaterialController();
  void on_first_frame() override;
  void on_frame() override;

 private:
  tl::Sequence wait_satandard();
  void set_body(const tl::MaterialPtr& m, bool parts);
};
