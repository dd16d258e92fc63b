#pragma once
// Keeps its object facing a camera (a billboard), or faces it once on start.
#include "platform/core/Engine.h"

class LookAtCamera : public tl::Behaviour {
  TL_COMPONENT(LookAtCamera, tl::Behaviour)
 public:
  tl::Ref<tl::Camera> lookAtCamera;
  bool lookOnlyOnAwake = false;

  void LookCam();

  void on_first_frame() override;
  void on_frame() override;
};
