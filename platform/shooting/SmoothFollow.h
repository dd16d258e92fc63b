#pragma once
// Keeps an object behind and above a target (its parent when no target is set),
// easing toward that spot and turning to face the target.
#include "platform/core/Engine.h"

namespace tl {

class SmoothFollow : public Behaviour {
  TL_COMPONENT(SmoothFollow, Behaviour)
 public:
  Ref<Object> target;
  float distance = 1.2f;
  float height = 0.25f;
  float side = 0.15f;
  float damping = 6;           // per second of scaled time
  float rotation_damping = 8;

  Object* followed() const;
  void on_late_frame() override;
};

}  // namespace tl
