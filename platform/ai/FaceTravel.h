#pragma once
// Turns an object, about the vertical axis, toward the way it has been moving, for
// things moved by position alone (birds and boats on waypoints).
#include "platform/core/Engine.h"

namespace tl {

class FaceTravel : public Behaviour {
  TL_COMPONENT(FaceTravel, Behaviour)
 public:
  float turn_speed = 240;  // degrees per second
  float min_speed = 0.05f; // slower than this keeps the heading

  void on_first_frame() override;
  void on_late_frame() override;

 private:
  Vec3 last_;
};

}  // namespace tl
