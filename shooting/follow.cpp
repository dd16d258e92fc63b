/*
 * Raises the shared follow flag before passing each detection to the base preset, so the base
 * already runs with it set.
 */
#include "shooting/follow.h"

// Replaces the base handling without calling it.
void follow::Shoot(tl::Object&) {}

void follow::FirstDetected(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) {
  followChk = true;
  ActionPreset::FirstDetected(bullet, target, point);
}

void follow::TargetDetected(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) {
  followChk = true;
  ActionPreset::TargetDetected(bullet, target, point);
}

void follow::TargetHited(tl::ShotSource& bullet, tl::HitReceiver& target, tl::Vec3 point) {
  ActionPreset::TargetHited(bullet, target, point);
}

TL_DESCRIBE(follow) { t.static_field("followChk", &follow::followChk); }
