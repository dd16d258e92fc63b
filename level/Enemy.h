#pragma once
// A wandering animal on a character controller: it picks far destinations, runs or
// idles for a few hundred frames at a time, and falls under gravity.
#include <string>

#include "platform/Physics.h"
#include "platform/core/Engine.h"

class Enemy : public tl::Behaviour {
  TL_COMPONENT(Enemy, tl::Behaviour)
 public:
  float GravityMult = 1;
  float Slip = 10;
  float fallvelocity = 0;
  tl::Vec3 moveDirection;
  tl::Ref<tl::Object> Myself;
  float Speed = 3;
  tl::Vec3 targetPosition;
  int timethink = 0;
  std::string RunPose = "Run";
  std::string IdlePose = "Idle";
  int state = 0;  // 0 run, 1 idle
  tl::Ref<tl::CharacterController> characterController;
  float DistanceToGround = 0.1f;
  bool isGrounded = false;

  bool GroundChecking();

  // Set once the animal has been found under the world and put back on the ground (it is
  // logged the first time only).
  bool rescued = false;

  void on_first_frame() override;
  void on_frame() override;

 private:
  tl::Vec3 last_ground_;  // where it last stood, for when there is no ground above it
  bool has_last_ground_ = false;
  void rescue_if_under_world();
};
