#pragma once
// Turns its object smoothly toward a target.
#include "platform/core/Engine.h"

class TargetFocus : public tl::Behaviour {
  TL_COMPONENT(TargetFocus, tl::Behaviour)
 public:
  tl::Ref<tl::Object> target;
  float speed = 8;
  tl::Ref<tl::Object> mTrans;

  void on_first_frame() override;
  void on_late_frame() override;
};
