#pragma once
// One behaviour of the action camera for a shot. A bullet reports to one preset: when it
// is fired, when it first sees a target, when a target comes near, when it strikes one
// and when it is spent. Derived presets extend the base behaviour.
#include "platform/core/Engine.h"
#include "platform/shooting/ActionCamera.h"
#include "platform/shooting/ActionDetector.h"
#include "platform/shooting/HitReceiver.h"

namespace tl {

class ActionPreset : public Behaviour {
  TL_COMPONENT(ActionPreset, Behaviour)
 public:
  Ref<ActionCamera> action_camera;
  Ref<ActionDetector> detector;

  // Finds the scene's action camera and detector.
  virtual void initialize();
  virtual void Shoot(Object& bullet);
  // A detection: with a detector, the camera learns a target is ahead and looks at its root.
  virtual void FirstDetected(ShotSource& bullet, HitReceiver& target, Vec3 point);
  virtual void TargetDetected(ShotSource& bullet, HitReceiver& target, Vec3 point);
  // A strike: with a detector, the camera learns the target is hit and where.
  virtual void TargetHited(ShotSource& bullet, HitReceiver& target, Vec3 point);
  virtual void OnBulletDestroy();

  void on_first_frame() override;

 protected:
  void report_detection(HitReceiver& target);
};

}  // namespace tl
