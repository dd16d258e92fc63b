#pragma once
// Spins its object about its own up axis.
#include "platform/core/Engine.h"

class Rotate : public tl::Behaviour {
  TL_COMPONENT(Rotate, tl::Behaviour)
 public:
  int speed = 100;  // degrees per second

  void on_frame() override;
};
