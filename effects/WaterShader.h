#pragma once
// Gives the water shader a depth texture from the scene camera.
#include "platform/core/Engine.h"

class WaterShader : public tl::Behaviour {
  TL_COMPONENT(WaterShader, tl::Behaviour)
 public:
  tl::Ref<tl::Camera> SceneCam;

  void on_first_frame() override;
};
