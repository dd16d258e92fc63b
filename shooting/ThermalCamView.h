#pragma once
// Keeps the thermal camera's field of view on the sight camera's, so it zooms with the scope.
#include "platform/core/Render.h"

class ThermalCamView : public tl::Behaviour {
  TL_COMPONENT(ThermalCamView, tl::Behaviour)
 public:
  tl::Ref<tl::Camera> NormalCam;
  void on_frame() override;
};
