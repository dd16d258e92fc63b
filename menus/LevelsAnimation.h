#pragma once
// On the level list: its opening animation ends by scrolling to and animating the newest level.
#include "platform/core/Engine.h"

class LevelsAnimation : public tl::Behaviour {
  TL_COMPONENT(LevelsAnimation, tl::Behaviour)
 public:
  void CheckRect();
  // The list's animation starts over each time the list is shown.
  void on_enabled() override;
};
