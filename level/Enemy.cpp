#include "level/Enemy.h"

#include <algorithm>

#include "platform/core/Animation.h"

TL_DESCRIBE(Enemy) {
  t.field("GravityMult", &Enemy::GravityMult)
      .field("Slip", &Enemy::Slip)
      .field("fallvelocity", &Enemy::fallvelocity)
      .field("moveDirection", &Enemy::moveDirection)
      .field("Myself", &Enemy::Myself)
      .field("Speed", &Enemy::Speed)
      .field("targetPosition", &Enemy::targetPosition)
      .field("timethink", &Enemy::timethink)
      .field("RunPose", &Enemy::RunPose)
      .field("IdlePose", &Enemy::IdlePose)
      .field("state", &Enemy::state)
      .field("characterController", &Enemy::characterController)
      .field("DistanceToGround", &Enemy::DistanceToGround)
      .field("isGrounded", &Enemy::isGrounded)
      .op("GroundChecking", &Enemy::GroundChecking);
}

namespace {
// Normalised linear blend along the shorter arc.
tl::Quat nlerp(tl::Quat a, tl::Quat b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return tl::Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
}
tl::Animation* clips_of(const tl::Ref<tl::Object>& myself) { return myself ? myself->get<tl::Animation>() : nullptr; }
}  // namespace

void Enemy::on_first_frame() {
  if (!Myself) Myself = &object();
  characterController = get<tl::CharacterController>();
  if (tl::Animation* anim = clips_of(Myself)) anim->play_queued(IdlePose);
}

void Enemy::on_frame() {
  const float dt = engine().time().delta_time;
  tl::Random& rnd = engine().random();
  if (timethink <= 0) {
    targetPosition = {static_cast<float>(rnd.range(-200, 200)), 0, static_cast<float>(rnd.range(-200, 200))};
    timethink = rnd.range(100, 500);
    state = rnd.range(0, 2);
  } else {
    timethink -= 1;
  }
  isGrounded = GroundChecking();

  const tl::Vec3 pos = object().position();
  targetPosition.y = pos.y;
  const tl::Vec3 dir = (targetPosition - pos).normalized();
  if (dir.sqr_length() > 0)
    object().set_rotation(nlerp(object().rotation(), tl::Quat::look_rotation(dir), dt * 5));

  tl::Animation* anim = clips_of(Myself);
  if (state == 0) {
    if (anim) anim->cross_fade(RunPose, 0.3f);
    moveDirection = tl::lerp(moveDirection, dir, dt * Slip);
  } else if (state == 1) {
    if (anim) anim->cross_fade(IdlePose, 0.3f);
    moveDirection = tl::Vec3::zero();
  }
  moveDirection.y = fallvelocity;
  if (characterController)
    characterController->move(tl::Vec3{moveDirection.x, fallvelocity, moveDirection.z} * Speed * dt);
  if (!isGrounded) fallvelocity += GravityMult * -90.0f * dt;
}

bool Enemy::GroundChecking() {
  tl::Collider* col = get<tl::Collider>();
  if (!col) return false;
  if (characterController && characterController->is_grounded()) return true;
  // The probe starts inside the animal's own capsule, which must not count as ground.
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), col->bounds().center, {0, -1, 0}, DistanceToGround + 0.1f)) {
    const tl::Object& o = h.collider->object();
    if (&o != &object() && !o.is_child_of(&object())) return true;
  }
  return false;
}
