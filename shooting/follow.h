#pragma once
// The action preset of a followed shot: owns the shared flag that says the bullet camera
// follows the current bullet, and raises it when the flying bullet detects a target.
#include "platform/shooting/ActionPreset.h"
#include "state/GameState.h"

class follow : public tl::ActionPreset {
  TL_COMPONENT(follow, tl::ActionPreset)
 public:
  static inline bool& followChk = game_run.followChk;

  void Shoot(tl::Object& bullet) override;
  void FirstDetected(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) override;
  void TargetDetected(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) override;
  void TargetHited(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) override;
};
