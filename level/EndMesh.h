#pragma once
// The cut scene's big puff of smoke, the flash it replaces and a short hold of the rig.
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

class EndMesh : public tl::Behaviour {
  TL_COMPONENT(EndMesh, tl::Behaviour)
 public:
  tl::Ref<tl::Object> BigSmoke;
  tl::Ref<tl::Object> Flash;
  tl::Ref<tl::Animator> CameraPivot;

 private:
  void activesmoke();
  void endsmoke();
  void endanimation();
};
