// Character controllers: a capsule moved by sweeps through the world, never simulated.
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace tl {
namespace {

// Gap kept between the capsule and whatever it touches, so the next sweep starts free.
constexpr float kSkin = 0.01f;
constexpr float kMinMove = 1e-5f;
constexpr int kSlideIterations = 4;
constexpr int kDepenetrationIterations = 4;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const ColliderRec* collider_rec(const btCollisionObject* o) {
  return o->getUserIndex() == kKindCollider ? static_cast<const ColliderRec*>(o->getUserPointer()) : nullptr;
}

// What the capsule meets: neither itself, nor triggers, nor its own parts. An animal's hit
// zones ride on its bones inside the capsule; met from inside they would shove it about,
// down through the ground as readily as sideways.
bool meets(const CharacterRec& ch, const btBroadphaseProxy* p) {
  if (p->m_clientObject == ch.object.get() || p->m_collisionFilterMask == kTriggerMask) return false;
  if (!ch.owner) return true;
  const ColliderRec* c = collider_rec(static_cast<const btCollisionObject*>(p->m_clientObject));
  return !c || c->owner != ch.owner;
}

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  const CharacterRec& ch;
  btVector3 dir;

  SweepCallback(const btVector3& from, const btVector3& to, const CharacterRec& me)
      : ClosestConvexResultCallback(from, to), ch(me), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return meets(ch, p); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world_space) override {
    btVector3 n = in_world_space ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface the motion leaves cannot stop it.
    if (n.dot(dir) >= 0) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, in_world_space);
  }
};

struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
  const CharacterRec& ch;
  btVector3 centre;
  btVector3 push{0, 0, 0};
  btScalar deepest = 0;

  PenetrationCallback(const CharacterRec& me, const btVector3& c) : ch(me), centre(c) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return meets(ch, p); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    btScalar d = cp.getDistance();
    if (d >= deepest) return 0;
    deepest = d;
    // Which side the normal faces depends on how Bullet paired the shapes; out is away
    // from the contact, towards the capsule's centre.
    btVector3 n = cp.m_normalWorldOnB;
    if (n.dot(centre - cp.getPositionWorldOnB()) < 0) n = -n;
    // Terrain is solid below its surface: a capsule whose centre dipped under it goes
    // back up, never further down.
    const btCollisionObject* other = a->getCollisionObject() == ch.object.get() ? b->getCollisionObject()
                                                                                : a->getCollisionObject();
    if (const ColliderRec* c = collider_rec(other); c && c->type == ShapeType::heightfield && n.y() < 0) n = -n;
    push = n * -d;
    return 0;
  }
};

struct GroundProbe final : btCollisionWorld::ClosestRayResultCallback {
  const CharacterRec& ch;
  GroundProbe(const btVector3& from, const btVector3& to, const CharacterRec& me)
      : ClosestRayResultCallback(from, to), ch(me) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return meets(ch, p); }
};

struct SweepHit {
  bool hit = false;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  btScalar travelled = 0;
};

}  // namespace

btTransform PhysicsWorld::Impl::capsule_transform(const CharacterRec& ch, Vec3 position) const {
  return btTransform(btQuaternion::getIdentity(), to_bt(position + ch.center));
}

void PhysicsWorld::Impl::place_character(CharacterRec& ch, Vec3 position) {
  ch.object->setWorldTransform(capsule_transform(ch, position));
  if (ch.in_world) world->updateSingleAabb(ch.object.get());
}

namespace {

struct Mover {
  PhysicsWorld::Impl& w;
  CharacterRec& ch;
  btVector3 centre_offset;

  // Moves `pos` by `delta` until the capsule meets something, stopping a skin short of it.
  SweepHit sweep(btVector3& pos, const btVector3& delta) const {
    SweepHit h;
    btScalar len = delta.length();
    if (len < kMinMove) return h;
    btVector3 dir = delta / len;
    btVector3 from = pos + centre_offset, to = from + delta;
    SweepCallback cb(from, to, ch);
    w.world->convexSweepTest(ch.shape.get(), btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), cb, 0);
    if (!cb.hasHit()) {
      pos += delta;
      h.travelled = len;
      return h;
    }
    h.hit = true;
    h.normal = cb.m_hitNormalWorld.normalized();
    h.point = cb.m_hitPointWorld;
    // Back off along the motion far enough to leave a skin's gap along the normal.
    btScalar approach = std::max(btScalar(-dir.dot(h.normal)), btScalar(0.1));
    h.travelled = std::max(btScalar(0), cb.m_closestHitFraction * len - kSkin / approach);
    pos += dir * h.travelled;
    return h;
  }

  bool walkable(const btVector3& n) const { return n.y() >= ch.min_ground_y; }

  // Whether what the capsule came down on holds it. The rounded bottom meets the edge of a
  // step with a steep normal, so an edge is judged by the surface just beyond it.
  bool supported(const SweepHit& h, const btVector3& pos) const {
    if (walkable(h.normal)) return true;
    btVector3 out = h.point - (pos + centre_offset);
    out.setY(0);
    if (out.length2() < 1e-8f) return false;
    out.normalize();
    btVector3 from = h.point + out * 0.02f + btVector3(0, 0.05f, 0);
    btVector3 to = from - btVector3(0, 0.1f, 0);
    GroundProbe probe(from, to, ch);
    w.world->rayTest(from, to, probe);
    return probe.hasHit() && walkable(probe.m_hitNormalWorld.normalized());
  }

  // Slides along what it meets. Ground it may climb (walkable, and touched no higher above
  // the unlifted foot than a step) bends the motion up; anything else is a wall that only
  // takes the motion across it.
  void slide(btVector3& pos, btVector3 remaining, btScalar lift, CollisionFlags& flags) const {
    btScalar climb = std::max(btScalar(ch.step_offset), btScalar(ch.radius * (1 - ch.min_ground_y))) + kSkin;
    btVector3 first_normal(0, 0, 0);
    for (int i = 0; i < kSlideIterations && remaining.length2() > kMinMove * kMinMove; ++i) {
      btScalar len = remaining.length();
      SweepHit h = sweep(pos, remaining);
      if (!h.hit) return;
      btVector3 left = remaining * ((len - h.travelled) / len);
      btVector3 n = h.normal;
      btScalar foot = pos.y() + centre_offset.y() - ch.height * 0.5f - lift;
      if (!walkable(n) || h.point.y() > foot + climb) {
        flags.sides = true;
        n.setY(0);
        if (n.length2() < 1e-8f) return;
        n.normalize();
      }
      remaining = left - n * left.dot(n);
      // Caught between two planes: follow their crease rather than bounce between them.
      if (i > 0 && remaining.dot(first_normal) < 0) {
        btVector3 crease = first_normal.cross(n);
        if (crease.length2() < 1e-8f) return;
        crease.normalize();
        remaining = crease * remaining.dot(crease);
      }
      first_normal = n;
    }
  }

  struct Attempt {
    btVector3 pos;
    CollisionFlags flags;
    bool grounded = false;
    bool landed_steep = false;
    bool landed_high = false;  // came down on something higher than a step above the foot
  };

  Attempt attempt(const btVector3& start, const btVector3& motion, btScalar step, bool snap) const {
    Attempt a;
    a.pos = start;
    btScalar up = std::max(btScalar(0), motion.y());
    btScalar down = std::max(btScalar(0), -motion.y());
    btVector3 horizontal(motion.x(), 0, motion.z());

    btScalar lifted = 0;
    if (up + step > kMinMove) {
      btScalar y0 = a.pos.y();
      SweepHit h = sweep(a.pos, btVector3(0, up + step, 0));
      lifted = a.pos.y() - y0;
      if (h.hit && lifted < up - kSkin) a.flags.above = true;
    }
    btScalar stepped = std::max(btScalar(0), lifted - up);

    slide(a.pos, horizontal, stepped, a.flags);

    btScalar fall = stepped + down;
    btScalar reach = fall + (snap ? btScalar(ch.step_offset) : btScalar(0));
    if (reach <= kMinMove) return a;
    btVector3 before = a.pos;
    SweepHit h = sweep(a.pos, btVector3(0, -reach, 0));
    bool within_fall = h.travelled <= fall + kSkin;
    bool ground = h.hit && supported(h, a.pos);
    if (!h.hit || (!within_fall && !ground)) {
      // Nothing to stand on within the fall: the snap reach is not taken.
      a.pos = before - btVector3(0, fall, 0);
      return a;
    }
    a.flags.below = true;
    btScalar foot = start.y() + centre_offset.y() - ch.height * 0.5f;
    a.landed_high = h.point.y() > foot + std::max(btScalar(0), motion.y()) + ch.step_offset + kSkin;
    if (ground) {
      a.grounded = true;
      return a;
    }
    // Too steep to stand on: what is left of the fall slides down the slope.
    a.landed_steep = true;
    btVector3 remaining(0, -(fall - std::min(h.travelled, fall)), 0);
    btVector3 n = h.normal;
    for (int i = 0; i < kSlideIterations; ++i) {
      remaining -= n * remaining.dot(n);
      if (remaining.length2() < kMinMove * kMinMove) break;
      btScalar len = remaining.length();
      SweepHit s = sweep(a.pos, remaining);
      if (!s.hit) break;
      remaining *= (len - s.travelled) / len;
      n = s.normal;
      if (supported(s, a.pos)) {
        a.grounded = true;
        a.landed_steep = false;
        break;
      }
    }
    return a;
  }

  void depenetrate(btVector3& pos) const {
    for (int i = 0; i < kDepenetrationIterations; ++i) {
      btVector3 centre = pos + centre_offset;
      ch.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), centre));
      PenetrationCallback cb(ch, centre);
      w.world->contactTest(ch.object.get(), cb);
      if (cb.deepest > -1e-4f) return;
      pos += cb.push + cb.push.normalized() * kSkin;
    }
  }
};

}  // namespace

CollisionFlags PhysicsWorld::Impl::move(CharacterRec& ch, Vec3 motion, float dt) {
  CollisionFlags flags;
  if (!ch.enabled || !finite(motion)) return flags;
  Mover m{*this, ch, to_bt(ch.center)};
  btVector3 start = ch.object->getWorldTransform().getOrigin() - m.centre_offset;
  btVector3 pos = start;
  btVector3 old_lo, old_hi;
  ch.shape->getAabb(ch.object->getWorldTransform(), old_lo, old_hi);

  m.depenetrate(pos);
  btVector3 mv = to_bt(motion);
  bool walking = mv.x() * mv.x() + mv.z() * mv.z() > kMinMove * kMinMove;
  bool moving = walking || std::fabs(mv.y()) > kMinMove;
  if (moving) {
    // Step up only to walk over something; keep to the ground going down slopes and stairs.
    bool snap = ch.grounded && mv.y() <= 0 && walking;
    Mover::Attempt a = m.attempt(pos, mv, walking ? btScalar(ch.step_offset) : btScalar(0), snap);
    // A step that comes down on ground too steep to stand on, or on the edge of something
    // higher than a step, is not a step.
    if (walking && ch.step_offset > 0 && (a.landed_steep || a.landed_high)) a = m.attempt(pos, mv, 0, snap);
    pos = a.pos;
    flags = a.flags;
    ch.grounded = mv.y() <= 0 && a.grounded;
  }
  place_character(ch, from_bt(pos));
  ch.velocity = dt > 0 && std::isfinite(dt) ? from_bt(pos - start) / dt : Vec3{};

  btVector3 lo, hi;
  ch.shape->getAabb(ch.object->getWorldTransform(), lo, hi);
  lo.setMin(old_lo);
  hi.setMax(old_hi);
  wake_region(lo, hi);
  return flags;
}

// ---------------------------------------------------------------------------------------------

ControllerId PhysicsWorld::add_character(const CharacterDesc& d, std::string* error) {
  Impl& w = *impl_;
  auto fail = [&](const char* why) {
    if (error) *error = std::string("character: ") + why;
    return ControllerId::none;
  };
  if (d.layer < 0 || d.layer >= kLayerCount) return fail("layer must be 0..31");
  if (!finite(d.position) || !finite(d.center)) return fail("position and center must be finite");
  if (!std::isfinite(d.radius) || !(d.radius > 0)) return fail("radius must be positive");
  if (!std::isfinite(d.height) || d.height < 0) return fail("height must be 0 or more");
  if (!std::isfinite(d.step_offset) || d.step_offset < 0) return fail("step offset must be 0 or more");
  if (!std::isfinite(d.slope_limit) || d.slope_limit < 0 || d.slope_limit > 90)
    return fail("slope limit must be 0..90 degrees");

  auto ch = std::make_unique<CharacterRec>();
  ch->id = ControllerId(w.next_character++);
  ch->center = d.center;
  ch->radius = d.radius;
  ch->height = std::max(d.height, 2 * d.radius);
  ch->step_offset = d.step_offset;
  ch->min_ground_y = std::cos(d.slope_limit * kDeg2Rad) - 1e-4f;
  ch->enabled = d.enabled;
  ch->layer = d.layer;
  ch->user = d.user;
  ch->user_id = d.user_id;
  ch->owner = d.owner;
  ch->shape = std::make_unique<btCapsuleShape>(d.radius, ch->height - 2 * d.radius);
  ch->object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *ch->object;
  o.setCollisionShape(ch->shape.get());
  o.setUserIndex(kKindCharacter);
  o.setUserPointer(ch.get());
  o.setFriction(0.6f);
  o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
  // Asleep like a static collider: moves refresh its bounds and wake what it passes.
  o.forceActivationState(ISLAND_SLEEPING);
  o.setWorldTransform(w.capsule_transform(*ch, d.position));
  if (ch->enabled) {
    w.world->addCollisionObject(&o, int(1u << d.layer), kSolidMask);
    ch->in_world = true;
  }
  ControllerId id = ch->id;
  w.characters.emplace(uint32_t(id), std::move(ch));
  return id;
}

bool PhysicsWorld::remove_character(ControllerId id) {
  Impl& w = *impl_;
  CharacterRec* ch = w.find(id);
  if (!ch) return false;
  set_character_enabled(id, false);
  w.entries.erase(std::remove_if(w.entries.begin(), w.entries.end(),
                                 [&](const TriggerEvent& e) { return e.other.character == id; }),
                  w.entries.end());
  w.characters.erase(uint32_t(id));
  return true;
}

CollisionFlags PhysicsWorld::move(ControllerId id, Vec3 motion, float dt) {
  CharacterRec* ch = impl_->find(id);
  return ch ? impl_->move(*ch, motion, dt) : CollisionFlags{};
}

bool PhysicsWorld::is_grounded(ControllerId id) const {
  const CharacterRec* ch = impl_->find(id);
  return ch && ch->grounded;
}

Vec3 PhysicsWorld::character_velocity(ControllerId id) const {
  const CharacterRec* ch = impl_->find(id);
  return ch ? ch->velocity : Vec3{};
}

Vec3 PhysicsWorld::character_position(ControllerId id) const {
  const CharacterRec* ch = impl_->find(id);
  return ch ? from_bt(ch->object->getWorldTransform().getOrigin()) - ch->center : Vec3{};
}

bool PhysicsWorld::set_character_position(ControllerId id, Vec3 position) {
  Impl& w = *impl_;
  CharacterRec* ch = w.find(id);
  if (!ch || !finite(position)) return false;
  btVector3 lo0, hi0, lo1, hi1;
  ch->shape->getAabb(ch->object->getWorldTransform(), lo0, hi0);
  w.place_character(*ch, position);
  ch->shape->getAabb(ch->object->getWorldTransform(), lo1, hi1);
  ch->grounded = false;
  ch->velocity = {};
  if (ch->in_world) {
    w.wake_region(lo0, hi0);
    w.wake_region(lo1, hi1);
  }
  return true;
}

bool PhysicsWorld::set_character_enabled(ControllerId id, bool enabled) {
  Impl& w = *impl_;
  CharacterRec* ch = w.find(id);
  if (!ch) return false;
  if (ch->enabled == enabled) return true;
  ch->enabled = enabled;
  btVector3 lo, hi;
  ch->shape->getAabb(ch->object->getWorldTransform(), lo, hi);
  if (enabled) {
    w.world->addCollisionObject(ch->object.get(), int(1u << ch->layer), kSolidMask);
    ch->in_world = true;
  } else {
    w.world->removeCollisionObject(ch->object.get());
    ch->in_world = false;
    ch->grounded = false;
    w.forget_pairs(uint32_t(id) | kCharacterBit, false);
  }
  w.wake_region(lo, hi);
  return true;
}

std::optional<Bounds> PhysicsWorld::character_bounds(ControllerId id) const {
  const CharacterRec* ch = impl_->find(id);
  if (!ch) return std::nullopt;
  btVector3 lo, hi;
  ch->shape->getAabb(ch->object->getWorldTransform(), lo, hi);
  return Bounds{from_bt((lo + hi) * 0.5f), from_bt((hi - lo) * 0.5f)};
}

}  // namespace tl
