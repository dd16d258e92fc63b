#pragma once
// On a dead body: plays its death clip at the set speed and removes the body after 5 s.
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

class DestroyObject : public tl::Behaviour {
  TL_COMPONENT(DestroyObject, tl::Behaviour)
 public:
  tl::Ref<tl::Animation> anim;
  float animationSpeed = 1;

  void on_first_frame() override;
};
