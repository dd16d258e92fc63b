#pragma once
// The input layer: every frame it turns the virtual axes "Mouse X", "Mouse Y",
// "Horizontal", "Vertical" and the "Jump" button into look, move, jump and boost requests
// on the look controller of its object. Runs before the look controller.
#include <string>

#include "platform/core/Engine.h"

namespace tl {

class FpsInput : public Behaviour {
  TL_COMPONENT(FpsInput, Behaviour)
 public:
  std::string boost_key = "left shift";
  float boost_mult = 1.4f;
  void on_frame() override;
};

}  // namespace tl
