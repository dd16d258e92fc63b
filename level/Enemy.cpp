/*
 * Moves a wandering animal frame by frame. Each frame counts down to the next choice of
 * destination and state, probes for ground, turns towards the destination, and moves the
 * controller with the fall speed added. A grounded animal records where it stands; one without
 * ground is checked for having dropped out of the world, and that record is the fallback for
 * putting it back.
 */
#include "level/Enemy.h"

#include <algorithm>
#include <cstdio>
#include <optional>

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
  // The caller passes dt * 5, which exceeds 1 on frames longer than 0.2 s; unclamped, the turn
  // would overshoot.
  t = std::clamp(t, 0.0f, 1.0f);
  // A quaternion and its negative are the same rotation, so the flip changes the path of the blend
  // and not its end.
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
    // Counted in frames, not seconds: a draw of 300 lasts about 5 s at 60 frames a second and 10 s
    // at 30.
    timethink = rnd.range(100, 500);
    state = rnd.range(0, 2);
  } else {
    timethink -= 1;
  }
  isGrounded = GroundChecking();

  const tl::Vec3 pos = object().position();
  // Levelling the destination with the animal keeps the direction horizontal, so it neither tilts
  // nor steers up or down.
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
  // Gravity alone decides the vertical part; this overwrites what the blend above left in y.
  moveDirection.y = fallvelocity;
  if (characterController)
    characterController->move(tl::Vec3{moveDirection.x, fallvelocity, moveDirection.z} * Speed * dt);
  // At a GravityMult of 1, a frame of 0.02 s adds -1.8. The move multiplies the fall by Speed as
  // well, so changing Speed changes how fast the animal drops.
  if (!isGrounded) fallvelocity += GravityMult * -90.0f * dt;

  if (isGrounded) {
    last_ground_ = object().position();
    has_last_ground_ = true;
  } else {
    rescue_if_under_world();
  }
}

namespace {
// Nothing the world holds lies this far below an animal standing anywhere in it.
constexpr float kWorldDepth = 2000;
bool is_part_of(const tl::Object& o, const tl::Object& animal) { return &o == &animal || o.is_child_of(&animal); }
}  // namespace

// An animal with nothing at all below it has gone through the world: it goes back onto the
// ground above it (or where it last stood) instead of falling for ever.
void Enemy::rescue_if_under_world() {
  tl::Collider* col = get<tl::Collider>();
  if (!col) return;
  const tl::Vec3 pos = object().position();
  // Any collider below that is not the animal's own, triggers included, means it is still inside
  // the world.
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), col->bounds().center, {0, -1, 0}, kWorldDepth))
    if (!is_part_of(h.collider->object(), object())) return;
  std::optional<tl::Vec3> ground;
  float best = -1;
  // This ray starts 2000 above and ends at the animal, so a larger distance is a lower surface: of
  // hits at 1950 and 1990 the second wins, 10 units above the animal.
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), pos + tl::Vec3{0, kWorldDepth, 0}, {0, -1, 0}, kWorldDepth))
    if (!is_part_of(h.collider->object(), object()) && !h.collider->is_trigger && h.distance > best) {
      // The lowest surface above it: the ground, not a tree top over it.
      best = h.distance;
      ground = h.point;
    }
  const tl::Vec3 back = ground ? *ground : has_last_ground_ ? last_ground_ : pos;
  if (!ground && !has_last_ground_) return;
  if (!rescued) {
    char line[200];
    std::snprintf(line, sizeof line, "Enemy: %s fell under the ground at (%.1f, %.1f, %.1f); put back at (%.1f, %.1f, %.1f)",
                  object().name.c_str(), pos.x, pos.y, pos.z, back.x, back.y, back.z);
    log(line);
  }
  rescued = true;
  object().set_position(back + tl::Vec3{0, 0.05f, 0});
  // The speed gathered while falling must go, or the next move would drive the animal down again
  // at once.
  fallvelocity = 0;
  moveDirection.y = 0;
}

// Without a collider the animal counts as airborne. The controller's own answer comes first; the
// ray is the fallback, and its length runs from the collider's centre, 0.2 units with the default
// distance.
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
