#pragma once
// Ring smoke and bullet cone of the cut scene, with a short hold of the camera rig.
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

class MiddleMesh : public tl::Behaviour {
  TL_COMPONENT(MiddleMesh, tl::Behaviour)
 public:
  tl::Ref<tl::Object> BulletCone;
  tl::Ref<tl::Object> RingSmoke;
  tl::Ref<tl::Animator> CameraPivot;

 private:
  void activesmoke();
  void ActiveCone();
  void endanimation();
};
