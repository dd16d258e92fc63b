/*
 * Passes a bullet's detections and strikes on to the scene's action camera as flags it can read.
 * The references are looked up on the first frame, or earlier through initialize; until both are
 * found, reports are dropped.
 */
#include "platform/shooting/ActionPreset.h"

namespace tl {

void ActionPreset::initialize() {
  action_camera = scene().find_first<ActionCamera>(true);
  detector = scene().find_first<ActionDetector>(true);
}

void ActionPreset::on_first_frame() { initialize(); }

// Does nothing in the base; derived presets override it.
void ActionPreset::Shoot(Object&) {}

void ActionPreset::report_detection(HitReceiver& target) {
  if (!detector || !action_camera) return;
  action_camera->target_detected = true;
  action_camera->look_target = target.root_object().ref();
}

void ActionPreset::FirstDetected(ShotSource&, HitReceiver& target, Vec3) { report_detection(target); }
void ActionPreset::TargetDetected(ShotSource&, HitReceiver& target, Vec3) { report_detection(target); }

void ActionPreset::TargetHited(ShotSource&, HitReceiver&, Vec3 point) {
  if (!detector || !action_camera) return;
  // Leaves look_target as the last detection set it.
  action_camera->target_hit = true;
  action_camera->hit_point = point;
}

void ActionPreset::OnBulletDestroy() {}

TL_DESCRIBE(ActionPreset) { t.op("initialize", &ActionPreset::initialize); }

}  // namespace tl
