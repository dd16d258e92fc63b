#pragma once
// An orbit camera: drifts around a centre, a horizontal drag steers the orbit speed,
// and the main camera's field of view follows the touch.
#include "platform/core/Engine.h"

class CameraRotate : public tl::Behaviour {
  TL_COMPONENT(CameraRotate, tl::Behaviour)
 public:
  tl::Ref<tl::Object> vehicleRoot;
  float cameraRotateSpeed = 5;
  float x = 0;
  bool checkbutton = false;

  void on_frame() override;
};
