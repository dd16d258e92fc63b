#pragma once
// Walks the player's character controller: input direction times speed and boost on the
// ground, gravity and a jump when grounded.
#include "platform/Physics.h"
#include "platform/core/Engine.h"

namespace tl {

class CharacterMotor : public Behaviour {
  TL_COMPONENT(CharacterMotor, Behaviour)
 public:
  float speed = 4;            // m/s at full input
  float gravity = 20;         // m/s²
  float jump_speed = 6;       // m/s upward at take-off
  float max_fall_speed = 40;
  float boost_mult = 1;       // the look controller relaxes it back to 1
  Vec3 input_move_direction;  // world space, length up to 1
  bool input_jump = false;
  Ref<CharacterController> controller;

  bool grounded() const;
  Vec3 velocity() const { return velocity_; }

  void on_created() override;
  void on_frame() override;

 private:
  Vec3 velocity_;
  bool jump_held_ = false;
};

}  // namespace tl
