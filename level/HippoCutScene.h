#pragma once
// The water splash of the hippo's cut scene; its steps are animation events.
#include "platform/core/Engine.h"
#include "platform/core/Render.h"

class HippoCutScene : public tl::Behaviour {
  TL_COMPONENT(HippoCutScene, tl::Behaviour)
 public:
  tl::Ref<tl::ParticleSystem> WaterEffect;

 private:
  void ActivePart();
  void Stop();
};
