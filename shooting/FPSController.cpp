/*
 * Turns look and movement input into the rig's rotation and the motor's direction. Aim, Stun and
 * Holdbreath just store values; on_frame blends them into rotationX and rotationY, and apply_look
 * writes the result. on_physics_step separately eases the sight camera through walking bob and
 * kick. turn_to skips the easing and aims straight at a point. first_run must record the resting
 * pose before the rig is turned, so on_first_frame and turn_to both call it.
 */
#include "shooting/FPSController.h"

#include <cmath>

#include "platform/Physics.h"
#include "platform/core/Animation.h"
#include "shooting/Gun.h"

using tl::Quat;
using tl::Vec3;

// Shifts by one turn at most, then clamps: 370 becomes 10, while 800 becomes 440 and is cut to
// max.
float FPSController::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

tl::Vec3 FPSController::movement_velocity() const {
  if (motor && motor->controller) return motor->controller->velocity();
  return {};
}

// The body runs once. A second pass after the look has turned would store the turned rotation as
// originalRotation and move the zero of yaw and pitch.
void FPSController::first_run() {
  if (first_run_done_) return;
  first_run_done_ = true;
  instance = this;
  if (!FPSCamera) FPSCamera = object().get_in_children<tl::Camera>(true);
  if (FPSCamera) {
    localCameraPositionTemp = FPSCamera->object().local_position;
    localCameraRotationTemp = FPSCamera->object().local_rotation;
  }
  motor = get<tl::CharacterMotor>();
  if (auto* rb = get<tl::Rigidbody>()) rb->freeze_rotation = true;
  originalRotation = object().local_rotation;
}

void FPSController::on_first_frame() { first_run(); }

void FPSController::apply_look() {
  // Yaw comes before pitch, so the pitch axis stays level and the view does not roll. Turning
  // about minus right makes a positive rotationY look up. stunY is added here alone, so the kick
  // fades without changing the stored pitch.
  look_object().local_rotation = originalRotation * Quat::angle_axis(rotationX, Vec3::up()) *
                                 Quat::angle_axis(rotationY + stunY, -Vec3::right());
}

void FPSController::on_frame() {
  tl::Time& t = engine().time();
  float s = t.time_scale;
  if (motor) motor->boost_mult += (1 - motor->boost_mult) * t.delta_time;
  // The kick loses a twentieth per frame, whatever the frame's length: 0.2 becomes 0.19.
  stunY += (0 - stunY) / 20;
  if (Noise) {
    float tt = static_cast<float>(t.time);
    float r1 = static_cast<float>(engine().random().range(-10, 10));
    float r2 = static_cast<float>(engine().random().range(-10, 10));
    noisedeltaX += s * (noiseX * std::cos(tt) * r1 / 5 - noisedeltaX) / 100;
    noisedeltaY += s * (noiseY * std::sin(tt) * r2 / 5 - noisedeltaY) / 100;
  } else {
    noisedeltaX = noisedeltaY = 0;
  }
  rotationXtemp += mouseDirection.x * sensitivityX * sensitivityXMult + noisedeltaX * breathHolderVal;
  rotationYtemp += mouseDirection.y * sensitivityY * sensitivityYMult + noisedeltaY * breathHolderVal;
  // The temp angles are the goal and the real angles chase it: with delayMouse 3 at normal time, a
  // gap of 9 closes by 3, then by 2. delayMouse is a divisor, so it must not be 0.
  rotationX += (rotationXtemp - rotationX) / delayMouse * s;
  rotationY += (rotationYtemp - rotationY) / delayMouse * s;
  // Both angles are zeroed together; a goal left near 360 would make the look spin a full turn to
  // catch up.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;
  rotationX = ClampAngle(rotationX, minimumX, maximumX);
  rotationY = ClampAngle(rotationY, minimumY, maximumY);
  // The pitch goal is clamped too, so pushing past the limit stores no extra travel to undo when
  // looking back.
  rotationYtemp = ClampAngle(rotationYtemp, minimumY, maximumY);
  apply_look();
  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10;
  if (FPSCamera) {
    Vec3 e = FPSCamera->object().euler_angles();
    rotationDif = e - lastRotation;
    lastRotation = e;
  }
}

void FPSController::on_physics_step() {
  float dt = engine().time().delta_time;
  // v is half the speed, so the stronger bobs start above speeds of 6 and 2. At rest b is 0, which
  // leaves a steady 0.3 in y and no swing.
  float v = 0.5f * movement_velocity().length();
  float a = 1, b = 0;
  if (v > 3) {
    a = 2;
    b = 1.8f;
  } else if (v > 1) {
    a = 1;
    b = 1;
  }
  localCameraRotationOffset = tl::lerp(localCameraRotationOffset, Vec3::zero(), 3 * dt);
  if (!FPSCamera) return;
  float t = static_cast<float>(engine().time().fixed_time);
  Vec3 bob{a * 0.2f * std::sin(5 * b * t), a * 0.3f * std::cos(10 * b * t), 0};
  tl::Object& cam = FPSCamera->object();
  cam.local_position = tl::lerp(cam.local_position, localCameraPositionTemp + bob, 3 * dt);
  cam.local_rotation =
      Quat::slerp(cam.local_rotation, Quat::euler(localCameraRotationTemp.euler_angles() + localCameraRotationOffset), 3 * dt);
}

// Squares the input's length, capped at 1, so 0.5 gives 0.25. direction keeps the raw input, which
// Gun reads for the rifle's roll. The move is turned by yaw alone, so looking up or down does not
// tilt it.
void FPSController::Move(Vec3 d) {
  direction = d;
  float len = d.length();
  if (len > 0) {
    float m = std::min(1.0f, len);
    d = d / len * (m * m);
  }
  if (motor) motor->input_move_direction = Quat::euler(0, look_object().euler_angles().y, 0) * d;
}

void FPSController::Jump(bool jump) {
  if (motor) motor->input_jump = jump;
}

void FPSController::Boost(float mult) {
  if (motor) motor->boost_mult = mult;
}

void FPSController::Aim(tl::Vec2 dir) { mouseDirection = dir; }
void FPSController::Holdbreath(float val) { breathHolderValtarget = val; }
void FPSController::Stun(float val) { stunY = val; }
void FPSController::CameraForceRotation(Vec3 axis) { localCameraRotationOffset = axis; }

// Passing true shows the gun, despite the name. Hiding sets the zoom flag first and switches the
// view off 0.3 seconds later.
void FPSController::HideGun(bool visible) {
  if (!GunView) return;
  if (auto* anim = GunView->object().get<tl::Animator>()) anim->set_bool("zoom", !visible);
  if (visible) {
    GunView->set_enabled(true);
  } else if (GunView->enabled()) {
    invoke("gunViewZoom", 0.3f);
  }
}

void FPSController::gunViewZoom() {
  if (GunView) GunView->set_enabled(false);
  Gun* gun = Gun::instance.get();
  // Reads Zooming now, because the zoom may have ended during the delay.
  if (gun && gun->crossHairOwnUse) gun->crossHairOwnUse->object().set_active(gun->Zooming);
}

// Measures where the camera really looks, kick and bob included, and adds the remaining yaw and
// pitch error on each pass.
void FPSController::turn_to(Vec3 world_point) {
  first_run();
  tl::Object& look = look_object();
  tl::Object* eye = FPSCamera ? &FPSCamera->object() : &look;
  // The sight sits a little off the pivot and has its own kick; a few corrections settle it.
  for (int i = 0; i < 4; ++i) {
    Vec3 want = world_point - eye->position();
    if (want.sqr_length() < 1e-8f) return;
    Quat frame = (look.parent() ? look.parent()->rotation() : Quat{}) * originalRotation;
    // Where the sight looks now and where it should, in the frame the yaw and pitch turn in.
    Vec3 have_dir = (frame.inverse() * eye->forward()).normalized();
    Vec3 want_dir = (frame.inverse() * want).normalized();
    auto yaw_of = [](Vec3 d) { return std::atan2(d.x, d.z) * tl::kRad2Deg; };
    auto pitch_of = [](Vec3 d) { return std::asin(std::clamp(d.y, -1.0f, 1.0f)) * tl::kRad2Deg; };
    // delta_angle takes the short way round: from 170 to -170 degrees is plus 20, not minus 340.
    rotationX += tl::delta_angle(yaw_of(have_dir), yaw_of(want_dir));
    rotationY += pitch_of(want_dir) - pitch_of(have_dir);
    if (rotationX >= 360 || rotationX <= -360) rotationX = std::fmod(rotationX, 360.0f);
    rotationX = ClampAngle(rotationX, minimumX, maximumX);
    rotationY = ClampAngle(rotationY, minimumY, maximumY);
    // Goal and angle are made equal, or on_frame would ease the look back to the old goal.
    rotationXtemp = rotationX;
    rotationYtemp = rotationY;
    apply_look();
  }
}

TL_DESCRIBE(FPSController) {
  t.field("mouseDirection", &FPSController::mouseDirection)
      .field("sensitivityXMult", &FPSController::sensitivityXMult)
      .field("sensitivityYMult", &FPSController::sensitivityYMult)
      .field("sensitivityX", &FPSController::sensitivityX)
      .field("sensitivityY", &FPSController::sensitivityY)
      .field("minimumX", &FPSController::minimumX)
      .field("maximumX", &FPSController::maximumX)
      .field("minimumY", &FPSController::minimumY)
      .field("maximumY", &FPSController::maximumY)
      .field("delayMouse", &FPSController::delayMouse)
      .field("noiseX", &FPSController::noiseX)
      .field("noiseY", &FPSController::noiseY)
      .field("Noise", &FPSController::Noise)
      .field("rotationX", &FPSController::rotationX)
      .field("rotationY", &FPSController::rotationY)
      .field("rotationXtemp", &FPSController::rotationXtemp)
      .field("rotationYtemp", &FPSController::rotationYtemp)
      .field("noisedeltaX", &FPSController::noisedeltaX)
      .field("noisedeltaY", &FPSController::noisedeltaY)
      .field("stunY", &FPSController::stunY)
      .field("breathHolderValtarget", &FPSController::breathHolderValtarget)
      .field("breathHolderVal", &FPSController::breathHolderVal)
      .field("direction", &FPSController::direction)
      .field("rotationDif", &FPSController::rotationDif)
      .field("localCameraRotationOffset", &FPSController::localCameraRotationOffset)
      .op("Move", &FPSController::Move)
      .op("Jump", &FPSController::Jump)
      .op("Boost", &FPSController::Boost)
      .op("Aim", &FPSController::Aim)
      .op("Holdbreath", &FPSController::Holdbreath)
      .op("Stun", &FPSController::Stun)
      .op("CameraForceRotation", &FPSController::CameraForceRotation)
      .op("HideGun", &FPSController::HideGun)
      .op("gunViewZoom", &FPSController::gunViewZoom);
}
