/*
 * Moves the character controller once per frame from the input fields. Horizontal speed is
 * replaced each frame, in the air as well, so there is no momentum; vertical speed carries over
 * between frames.
 */
#include "platform/shooting/CharacterMotor.h"

#include <algorithm>

namespace tl {

bool CharacterMotor::grounded() const { return controller && controller->is_grounded(); }

void CharacterMotor::on_created() {
  if (!controller) controller = get<CharacterController>();
}

void CharacterMotor::on_frame() {
  float dt = engine().time().delta_time;
  if (!controller || dt <= 0) return;
  Vec3 planar = input_move_direction * (speed * boost_mult);
  velocity_.x = planar.x;
  velocity_.z = planar.z;
  if (grounded()) {
    // A small downward push keeps the controller in contact on slopes.
    velocity_.y = -1;
    // One jump per press.
    if (input_jump && !jump_held_) velocity_.y = jump_speed;
  } else {
    // The limit applies after gravity: at -39.5 with a 0.05 s frame the sum is -40.5, held at -40.
    velocity_.y = std::max(velocity_.y - gravity * dt, -max_fall_speed);
  }
  // Updated in the air too, so a button held through the landing does not jump again.
  jump_held_ = input_jump;
  CollisionFlags f = controller->move(velocity_ * dt);
  // Without this, a jump into a ceiling would hang there until gravity used up the upward speed.
  if (f.above && velocity_.y > 0) velocity_.y = 0;
}

TL_DESCRIBE(CharacterMotor) {
  t.field("speed", &CharacterMotor::speed)
      .field("gravity", &CharacterMotor::gravity)
      .field("jump_speed", &CharacterMotor::jump_speed)
      .field("boost_mult", &CharacterMotor::boost_mult)
      .field("input_move_direction", &CharacterMotor::input_move_direction)
      .field("input_jump", &CharacterMotor::input_jump);
}

}  // namespace tl
