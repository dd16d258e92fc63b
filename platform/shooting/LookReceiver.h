#pragma once
// What the input layer, the rifle holder and scripted controls drive on the player's look
// controller.
#include "platform/core/Math.h"

namespace tl {

class LookReceiver {
 public:
  virtual ~LookReceiver() = default;
  virtual void look_input(Vec2 look) = 0;
  virtual void move_input(Vec3 move) = 0;
  virtual void jump_input(bool jump) = 0;
  virtual void boost_input(float mult) = 0;
  virtual void hold_breath_input(float target) = 0;
  // Turns the view at once so the sight looks at a world point (within the look limits).
  virtual void turn_to(Vec3 world_point) = 0;
};

}  // namespace tl
