#pragma once
// The player's look controller: look input to the rig's rotation, the scope's sway, the
// rifle's kick, the sight camera's bob, and movement, jump and boost to the motor.
#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/shooting/CharacterMotor.h"
#include "platform/shooting/LookReceiver.h"
#include "state/GameState.h"

class FPSController : public tl::Behaviour, public tl::LookReceiver {
  TL_COMPONENT(FPSController, tl::Behaviour)
 public:
  tl::Ref<tl::CharacterMotor> motor;
  tl::Vec2 mouseDirection;
  tl::Ref<tl::Camera> FPSCamera;
  tl::Ref<tl::Object> FPSmain;
  tl::Ref<tl::Camera> GunView;
  float sensitivityXMult = 1, sensitivityYMult = 1;
  float sensitivityX = 15, sensitivityY = 15;
  float minimumX = -360, maximumX = 360;
  float minimumY = -60, maximumY = 60;
  float delayMouse = 3;
  float noiseX = 0.1f, noiseY = 0.1f;
  bool Noise = false;
  float rotationX = 0, rotationY = 0;
  float rotationXtemp = 0, rotationYtemp = 0;
  tl::Quat originalRotation;
  float noisedeltaX = 0, noisedeltaY = 0;
  float stunY = 0;
  float breathHolderValtarget = 1;
  float breathHolderVal = 1;
  tl::Vec3 direction;
  tl::Vec3 rotationDif;
  tl::Vec3 lastRotation;
  tl::Vec3 localCameraPositionTemp;
  tl::Quat localCameraRotationTemp;
  tl::Vec3 localCameraRotationOffset;

  static inline tl::Ref<FPSController>& instance = game_run.FPSController_instance;

  void Move(tl::Vec3 directionVector);
  void Jump(bool jump);
  void Boost(float mult);
  void Aim(tl::Vec2 dir);
  void Holdbreath(float val);
  void Stun(float val);
  void CameraForceRotation(tl::Vec3 axis);
  void HideGun(bool visible);
  void gunViewZoom();

  static float ClampAngle(float angle, float min, float max);
  // The object the look turns.
  tl::Object& look_object() const { return FPSmain ? *FPSmain : object(); }
  // The rig's movement velocity (its character controller's).
  tl::Vec3 movement_velocity() const;

  // Input layer, rifle holder and scripted aim.
  void look_input(tl::Vec2 look) override { Aim(look); }
  void move_input(tl::Vec3 move) override { Move(move); }
  void jump_input(bool jump) override { Jump(jump); }
  void boost_input(float mult) override { Boost(mult); }
  void hold_breath_input(float target) override { Holdbreath(target); }
  void turn_to(tl::Vec3 world_point) override;

  void on_first_frame() override;
  void on_frame() override;
  void on_physics_step() override;

 private:
  void apply_look();
  bool first_run_done_ = false;
  void first_run();
};
