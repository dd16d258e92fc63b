#pragma once
// The bullet's look ahead while the shot is followed: a target ahead, a target near, and
// at impact the zone reward; near the target it deepens the slow motion, and an obstacle
// that is not a target ends the follow.
#include "platform/core/Engine.h"
#include "state/GameState.h"

class bulletRayHit : public tl::Behaviour {
  TL_COMPONENT(bulletRayHit, tl::Behaviour)
 public:
  bool firstDetecte = false;
  bool runningDetect = false;
  static inline bool& Bullet_hitted = game_run.Bullet_hitted;

  // The three stages, run by the physics step.
  void FirstDetected();
  void RunningDetected();
  void HittingDetect();

  void on_first_frame() override;
  void on_physics_step() override;

 private:
  float impact_reach() const;
};
