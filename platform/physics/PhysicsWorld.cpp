/*
 * Keeps a Bullet world behind integer ids: colliders, bodies and characters live in id-keyed maps,
 * and the user index and pointer on a Bullet object lead back to its record. A solid collider on a
 * body becomes a child of that body's compound shape, while standalone colliders and triggers own
 * a collision object. insert and extract move a collider in and out of the world, and refresh_body
 * then recomputes the body's layers, inertia and sweep radius. A step applies drag, notes start
 * positions, advances Bullet, pulls back bodies that went through something, lifts those under
 * terrain, moves riding triggers and finally compares contacts with the last step's to find new
 * trigger entries.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/physics/PhysicsWorldImpl.h"

namespace tl {
namespace {

// ray_setup lets an infinite max_distance through, and this cap is what gives such a ray a finite
// end point.
constexpr float kMaxRayLength = 100000.0f;
// Bullet's defaults (0.8 m/s) put a slowly rolling shell case to sleep in mid-roll.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.3f;
constexpr float kFriction = 0.6f;
// A body this close to a changed region is woken even though the boxes do not quite meet.
constexpr float kWakeMargin = 0.05f;
// Up to this many dynamic bodies are tested one by one; beyond it the broadphase trees are queried
// instead.
constexpr size_t kWakeScanLimit = 48;
// A moved static collider's broadphase box: this much room around it when it is placed
// again, and growing over where it has been to at most this far beyond it.
constexpr float kMoveSlack = 0.1f;
constexpr float kMoveReach = 1.0f;
constexpr int kSolverIterations = 6;
// Below this sweep radius a ray replaces the swept sphere. The sweep radius is 0.8 of the thinnest
// half side, so the change comes at a half side of 0.0625.
constexpr float kRaySweepRadius = 0.05f;
constexpr float kMinInertiaRadius = 0.05f;
// About 67 million samples, or 256 MiB of four-byte heights. It also keeps columns times rows well
// inside an int.
constexpr size_t kMaxHeightfieldSamples = size_t(1) << 26;

bool finite(float f) { return std::isfinite(f); }
bool finite(Vec3 v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(Quat q) { return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w); }

// Normalises the rotation; a pose with non-finite numbers or a zero rotation is refused.
bool clean_pose(Pose& p, std::string& error) {
  if (!finite(p.position) || !finite(p.rotation)) {
    error = "position and rotation must be finite";
    return false;
  }
  float len = std::sqrt(p.rotation.x * p.rotation.x + p.rotation.y * p.rotation.y +
                        p.rotation.z * p.rotation.z + p.rotation.w * p.rotation.w);
  // Dividing by a length near zero would give a meaningless rotation. Any other length is
  // accepted: (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1).
  if (len < 1e-6f) {
    error = "rotation must not be zero";
    return false;
  }
  p.rotation = {p.rotation.x / len, p.rotation.y / len, p.rotation.z / len, p.rotation.w / len};
  return true;
}

// A caller that needs no text passes null, and the message is dropped.
void report(std::string* out, std::string message) {
  if (out) *out = std::move(message);
}

// Turns two corners into a centre and half extents: on one axis, 1 and 5 give a centre of 3 and a
// half extent of 2.
Bounds to_bounds(const btVector3& lo, const btVector3& hi) {
  return {from_bt((lo + hi) * 0.5f), from_bt((hi - lo) * 0.5f)};
}

// The cast is unchecked, so call this only for an object tagged kKindBody, whose shape is a
// compound. An index out of range, such as the -1 that stands for no child, gives null. Removing a
// child can renumber the others, so use an index at once and do not store it.
const ColliderRec* child_collider(const btCollisionObject* obj, int child) {
  auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
  if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
  return static_cast<const ColliderRec*>(compound->getChildShape(child)->getUserPointer());
}

// needsCollision has tested a body against the union of its children's layers; each child
// hit is tested against its own layer here.
bool child_passes(const btCollisionObject* obj, const btCollisionWorld::LocalRayResult& r, uint32_t mask,
                  int& child) {
  // A collider with its own object sits in the group of its one layer, so the broadphase test has
  // settled it already. child keeps the value the caller gave it.
  if (obj->getUserIndex() != kKindBody) return true;
  // For a compound, Bullet puts the child's index in the triangle field. Meshes and heightfields
  // are refused on bodies, so a real triangle number cannot land here.
  child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
  const ColliderRec* c = child_collider(obj, child);
  // A body with children on layers 2 and 5 has group 0x24. A mask of 0x4 lets the body through the
  // broadphase, but a hit on the child on layer 5 fails here, as 0x4 >> 5 is 0.
  return c && ((mask >> c->layer) & 1u);
}

// Bullet says for each hit whether its normal is already in world space; if not, the object's
// rotation is applied. The length is left as it comes, so callers that need a unit normal
// normalise it.
btVector3 world_normal(const btCollisionWorld::LocalRayResult& r, bool in_world_space) {
  return in_world_space ? r.m_hitNormalLocal
                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
}

// Keeps the nearest hit that passes the filters. Returning the new fraction shortens the ray for
// what Bullet tests next, while returning the old one for a refused child lets the ray go on to
// whatever lies behind. The child index is kept as well, because the object alone does not tell
// which of a body's colliders was hit.
struct ClosestRay final : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  int child = -1;
  btVector3 normal{0, 0, 0};

  ClosestRay(uint32_t m, bool t) : mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    // The filter group holds layer bits, and the mask field serves only as the mark of a trigger.
    // A body without colliders has group 0 and is passed over.
    return (uint32_t(p->m_collisionFilterGroup) & mask) != 0 && (triggers || p->m_collisionFilterMask != kTriggerMask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world_space) override {
    // Bullet can still offer a hit farther away than the best so far. An equal fraction passes, so
    // a hit at the very end of the ray, where the fraction is 1, counts too.
    if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
    int ch = -1;
    if (!child_passes(r.m_collisionObject, r, mask, ch)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    child = ch;
    normal = world_normal(r, in_world_space);
    return r.m_hitFraction;
  }
};

// Collects hits without shortening the ray: m_closestHitFraction stays at its initial 1, so what
// lies behind a hit is reported too. Hits come in the order Bullet finds them, not by distance,
// and a mesh can appear more than once. impl and out are borrowed and must outlive the ray test.
struct AllRays final : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  btVector3 from, to;
  float length;
  const PhysicsWorld::Impl* impl;
  std::vector<RayHit>* out;

  AllRays(uint32_t m, bool t, const btVector3& f, const btVector3& e, float l, const PhysicsWorld::Impl* i,
          std::vector<RayHit>* o)
      : mask(m), triggers(t), from(f), to(e), length(l), impl(i), out(o) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return (uint32_t(p->m_collisionFilterGroup) & mask) != 0 && (triggers || p->m_collisionFilterMask != kTriggerMask);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world_space) override {
    int ch = -1;
    if (!child_passes(r.m_collisionObject, r, mask, ch)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    RayHit& h = out->emplace_back();
    btVector3 p;
    p.setInterpolate3(from, to, r.m_hitFraction);
    h.point = from_bt(p);
    h.normal = from_bt(world_normal(r, in_world_space).normalized());
    // A fraction of 0.25 on a ray of length 40 is a distance of 10.
    h.distance = r.m_hitFraction * length;
    h.collider = impl->ref_of(r.m_collisionObject, ch);
    return m_closestHitFraction;
  }
};

// Turns origin, direction and reach into two end points; the direction need not be a unit vector.
// With direction (0, 0, 2) and a reach of 50, the end lies 50 along z from the origin. On false
// the outputs are untouched and must not be read.
bool ray_setup(Vec3 origin, Vec3 direction, float max_distance, btVector3& from, btVector3& to, float& length) {
  if (!finite(origin) || !finite(direction) || std::isnan(max_distance) || !(max_distance > 0)) return false;
  float dl = direction.length();
  // Finite components can still overflow once squared, so the length is checked again. The negated
  // comparison also refuses NaN.
  if (!(dl > 1e-12f) || !finite(dl)) return false;
  length = std::min(max_distance, kMaxRayLength);
  from = to_bt(origin);
  to = from + to_bt(direction / dl) * length;
  return true;
}

// The broadphase reports whatever overlaps the box, so this picks out the dynamic rigid bodies.
// Returning true keeps the query going.
struct WakeBodies final : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* p) override {
    auto* obj = static_cast<btCollisionObject*>(p->m_clientObject);
    if (obj->getInternalType() == btCollisionObject::CO_RIGID_BODY && !obj->isStaticOrKinematicObject())
      obj->activate(true);
    return true;
  }
};

}  // namespace

// Bullet calls this once when a convex pair first needs an algorithm, so the choice of
// perturbations holds for as long as that algorithm lives. Perturbing tilts the shapes slightly to
// find extra contact points, which helps thin shapes that would otherwise balance on one.
btCollisionAlgorithm* CollisionConfig::SmallConvexPairs::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) {
  // add_collider stores the record on the shape itself, so this works for a body's child shapes as
  // well. A shape without a record counts as not small.
  auto small = [](const btCollisionObjectWrapper* w) {
    auto* c = static_cast<const ColliderRec*>(w->getCollisionShape()->getUserPointer());
    return c && c->thinnest < kSmallBody;
  };
  int perturbations = small(a) || small(b) ? 3 : 0;
  // Only while the pair has no contact point yet: once it touches, the manifold gathers
  // more points over the next steps, and perturbing every step of a resting shell case
  // (which lies on two points) cost a tenth of a 200-body step.
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
  // The memory belongs to the dispatcher, which runs the destructor and takes the block back;
  // nothing here may delete it.
  return new (mem) btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, solver, perturbations, 1);
}

// The base constructor creates the penetration solver, so it can be handed on only in the body of
// this one.
CollisionConfig::CollisionConfig() { small_pairs.solver = m_pdSolver; }

// Replaces just the general convex pair and leaves Bullet's special routines, such as sphere
// against sphere, in place. The dispatcher fills its table through this call while it is being
// constructed, so the config has to exist before it.
btCollisionAlgorithmCreateFunc* CollisionConfig::getCollisionAlgorithmCreateFunc(int a, int b) {
  btCollisionAlgorithmCreateFunc* f = btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(a, b);
  return f == m_convexConvexCreateFunc ? &small_pairs : f;
}

// Stands in for Bullet's own group and mask test, so layers have no say in what collides; they
// matter to rays. Pairs are ruled out by kind: two triggers, a trigger with the body it rides on,
// and two solids that are both static or kinematic.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  bool t0 = p0->m_collisionFilterMask == kTriggerMask;
  bool t1 = p1->m_collisionFilterMask == kTriggerMask;
  if (t0 && t1) return false;
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  if (t0 || t1) {
    const btCollisionObject* trigger = t0 ? a : b;
    const btCollisionObject* other = t0 ? b : a;
    auto* c = static_cast<const ColliderRec*>(trigger->getUserPointer());
    // A trigger riding on a body never meets that body.
    return !(c->body && other->getUserIndex() == kKindBody && other->getUserPointer() == c->body);
  }
  // Neither side could be moved by a contact, so tracking the pair would be wasted work. Triggers
  // have been handled above and do meet static colliders.
  return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
}

// ---------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl() {
  // The world borrows these four members and does not own them, so it must be destroyed before
  // they are.
  world = std::make_unique<SteppedWorld>(&dispatcher, &broadphase, &solver, &config);
  world->setGravity(btVector3(0, -9.81f, 0));
  // Six solver passes instead of Bullet's ten: debris and ragdolls on the ground settle
  // the same to the eye, for about a twentieth less of the step.
  world->getSolverInfo().m_numIterations = kSolverIterations;
  // Static objects sleep; whatever moves them refreshes their bounds itself.
  world->setForceUpdateAllAabbs(false);
  // Bullet keeps the pointer, and from here on the filter alone decides which overlapping boxes
  // become pairs.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
}

// The world holds raw pointers to these objects, so they are taken out while their records and
// shapes still exist. A disabled collider is not in the world and is skipped; bodies stay in it
// from add_body to remove_body.
PhysicsWorld::Impl::~Impl() {
  for (auto& [id, c] : colliders)
    if (c->object && c->in_world) world->removeCollisionObject(c->object.get());
  for (auto& [id, b] : bodies) world->removeRigidBody(b->rigid.get());
  for (auto& [id, ch] : characters)
    if (ch->in_world) world->removeCollisionObject(ch->object.get());
}

// Null for an unknown or removed id. Records are held by unique_ptr, so the pointer survives
// changes to the map and goes stale only when the record itself is destroyed.
ColliderRec* PhysicsWorld::Impl::find(ColliderId id) const {
  auto it = colliders.find(uint32_t(id));
  return it == colliders.end() ? nullptr : it->second.get();
}
BodyRec* PhysicsWorld::Impl::find(BodyId id) const {
  auto it = bodies.find(uint32_t(id));
  return it == bodies.end() ? nullptr : it->second.get();
}
CharacterRec* PhysicsWorld::Impl::find(ControllerId id) const {
  auto it = characters.find(uint32_t(id));
  return it == characters.end() ? nullptr : it->second.get();
}

// Builds c's shape together with the data that shape borrows, and expects c.offset to hold the
// caller's center already. On false, error is set and c may be half filled, so the caller throws
// it away.
bool PhysicsWorld::Impl::build_shape(ColliderRec& c, const ColliderDesc& d, std::string& error) {
  switch (d.shape) {
    case ShapeType::box: {
      Vec3 h = d.half_extents;
      if (!finite(h) || !(h.x > 0 && h.y > 0 && h.z > 0)) {
        error = "box half extents must be positive";
        return false;
      }
      // Half the shortest side, which also sets the margin below: 0.02 gives a margin of 0.005,
      // and from 0.16 up it stays at 0.04. Changing a box's margin leaves its outer size as it
      // was.
      c.thinnest = std::min({h.x, h.y, h.z});
      auto box = std::make_unique<btBoxShape>(to_bt(h));
      // Bullet shrinks a small box's rounded margin to a tenth of its thinnest side, so a
      // resting box sinks past it every step and needs the slow penetration solver.
      box->setMargin(std::min(0.04f, 0.25f * c.thinnest));
      c.shape = std::move(box);
      return true;
    }
    case ShapeType::sphere:
      if (!finite(d.radius) || !(d.radius > 0)) {
        error = "sphere radius must be positive";
        return false;
      }
      c.shape = std::make_unique<btSphereShape>(d.radius);
      c.thinnest = d.radius;
      return true;
    case ShapeType::capsule:
      if (!finite(d.radius) || !(d.radius > 0) || !finite(d.height) || d.height < 0) {
        error = "capsule radius must be positive and its height a number of at least 0";
        return false;
      }
      // The caller's height spans the whole capsule, while Bullet wants the distance between the
      // cap centres: radius 0.5 and height 2 give 1. A height below twice the radius gives 0,
      // which is a sphere.
      c.shape = std::make_unique<btCapsuleShape>(d.radius, std::max(0.0f, d.height - 2 * d.radius));
      c.thinnest = d.radius;
      return true;
    case ShapeType::mesh: {
      // Bullet's triangle mesh shape is for objects that do not move under forces. Keeping meshes
      // off bodies also keeps the child index in ray hits unambiguous.
      if (d.body != BodyId::none || d.is_trigger) {
        error = "a mesh collider can be neither attached to a body nor a trigger";
        return false;
      }
      if (d.vertices.empty() || d.indices.empty() || d.indices.size() % 3 != 0) {
        error = "a mesh needs vertices and three indices per triangle";
        return false;
      }
      // Bullet counts vertices and triangles in int, so larger sizes would not survive the casts
      // below.
      if (d.vertices.size() > size_t(std::numeric_limits<int>::max()) ||
          d.indices.size() > size_t(std::numeric_limits<int>::max())) {
        error = "mesh is too large";
        return false;
      }
      // Bullet reads vertices and indices through raw pointers, so the record keeps its own
      // copies. They must not be resized once the mesh below points at them.
      c.vertex_data.reserve(d.vertices.size() * 3);
      for (Vec3 v : d.vertices) {
        if (!finite(v)) {
          error = "mesh vertices must be finite";
          return false;
        }
        c.vertex_data.insert(c.vertex_data.end(), {v.x, v.y, v.z});
      }
      c.index_data.reserve(d.indices.size());
      for (uint32_t i : d.indices) {
        // Bullet does not check indices itself. With 3 vertices the highest one let through is 2.
        if (i >= d.vertices.size()) {
          error = "mesh index " + std::to_string(i) + " is past the last vertex (" +
                  std::to_string(d.vertices.size()) + " vertices)";
          return false;
        }
        c.index_data.push_back(int(i));
      }
      c.mesh = std::make_unique<btTriangleIndexVertexArray>(int(c.index_data.size() / 3), c.index_data.data(),
                                                            int(3 * sizeof(int)), int(d.vertices.size()),
                                                            c.vertex_data.data(), int(3 * sizeof(btScalar)));
      // The two flags ask for compressed bounds and for the search tree to be built now, from the
      // vertices as they stand.
      c.shape = std::make_unique<btBvhTriangleMeshShape>(c.mesh.get(), true, true);
      return true;
    }
    case ShapeType::heightfield: {
      if (d.body != BodyId::none || d.is_trigger) {
        error = "a heightfield can be neither attached to a body nor a trigger";
        return false;
      }
      // The tests below 2 come first, so a negative size is refused before the casts to size_t
      // could turn it into a huge number.
      if (d.columns < 2 || d.rows < 2 || size_t(d.columns) * size_t(d.rows) > kMaxHeightfieldSamples) {
        error = "a heightfield needs at least 2 x 2 samples and at most 2^26";
        return false;
      }
      if (d.heights.size() != size_t(d.columns) * size_t(d.rows)) {
        error = "heightfield has " + std::to_string(d.heights.size()) + " heights for " +
                std::to_string(d.columns) + " x " + std::to_string(d.rows) + " samples";
        return false;
      }
      if (!finite(d.cell_size_x) || !finite(d.cell_size_z) || !(d.cell_size_x > 0) || !(d.cell_size_z > 0)) {
        error = "heightfield cell sizes must be positive";
        return false;
      }
      // The lowest and highest heights give Bullet its bounds and also set the vertical shift at
      // the end of this case.
      float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
      for (float h : d.heights) {
        if (!finite(h)) {
          error = "heightfield heights must be finite";
          return false;
        }
        lo = std::min(lo, h);
        hi = std::max(hi, h);
      }
      // The shape reads this copy in place, and surface_height reads it too, row by row with x
      // running fastest.
      c.heights = d.heights;
      c.columns = d.columns;
      c.rows = d.rows;
      c.cell_x = d.cell_size_x;
      c.cell_z = d.cell_size_z;
      c.center = to_bt(d.center);
      // The 1 makes y the up axis. The false selects the diagonal that splits each cell, and
      // surface_height relies on that same diagonal.
      auto hf = std::make_unique<btHeightfieldTerrainShape>(d.columns, d.rows, c.heights.data(), lo, hi, 1, false);
      // Bullet spaces samples one unit apart, so scaling x and z sets the cell size. Heights are
      // already in world units.
      hf->setLocalScaling(btVector3(d.cell_size_x, 1, d.cell_size_z));
      // The accelerator records height ranges for ray tests, so the heights must be in place
      // before it is built and must not change afterwards.
      hf->buildAccelerator();
      c.shape = std::move(hf);
      // Bullet centres a heightfield on its bounds; the caller's origin is the grid corner.
      c.offset.setOrigin(c.offset.getOrigin() + btVector3((d.columns - 1) * d.cell_size_x * 0.5f, (lo + hi) * 0.5f,
                                                          (d.rows - 1) * d.cell_size_z * 0.5f));
      // With 5 x 3 samples, cells of 2 and heights from 0 to 10 the shift is (4, 5, 2).
      return true;
    }
  }
  error = "unknown shape";
  return false;
}

// Read from right to left: offset moves the shape to its center, frame places the collider, and a
// body's transform carries both along. The frame of an attached collider is therefore relative to
// its body.
btTransform PhysicsWorld::Impl::world_transform(const ColliderRec& c) const {
  if (c.body) return c.body->rigid->getWorldTransform() * c.frame * c.offset;
  return c.frame * c.offset;
}

// Moves a static collider's broadphase box only when the collider leaves the box it has, because
// each change costs a tree update and a search for pairs. The object must be in the world, as its
// broadphase handle is used unchecked.
void PhysicsWorld::Impl::follow_in_broadphase(btCollisionObject& o, btVector3 lo, btVector3 hi) {
  // The box Bullet itself would give it, with room for contacts to begin.
  const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= contact;
  hi += contact;
  btBroadphaseProxy* p = o.getBroadphaseHandle();
  if (p->m_aabbMin.x() <= lo.x() && p->m_aabbMin.y() <= lo.y() && p->m_aabbMin.z() <= lo.z() &&
      hi.x() <= p->m_aabbMax.x() && hi.y() <= p->m_aabbMax.y() && hi.z() <= p->m_aabbMax.z())
    return;
  const btVector3 slack(kMoveSlack, kMoveSlack, kMoveSlack);
  btVector3 new_lo = lo - slack, new_hi = hi + slack;
  // Taking in where it has been as well, a collider that swings to and fro soon stays inside.
  btVector3 all_lo = p->m_aabbMin, all_hi = p->m_aabbMax;
  all_lo.setMin(new_lo);
  all_hi.setMax(new_hi);
  // Leaving out the contact room, a collider that moves from 0..1 to 0.3..1.3 gets 0.2..1.4, or
  // 0..1.4 with its old box. That reaches 0.3 and 0.1 beyond it, so the larger box is kept and
  // moving back costs nothing.
  const btVector3 out_lo = lo - all_lo, out_hi = all_hi - hi;
  // Past this reach the old box is dropped, or a collider drifting far would drag a long box
  // behind it and pair with everything along the way.
  if (std::max({out_lo.x(), out_lo.y(), out_lo.z(), out_hi.x(), out_hi.y(), out_hi.z()}) <= kMoveReach) {
    new_lo = all_lo;
    new_hi = all_hi;
  }
  broadphase.setAabb(p, new_lo, new_hi, &dispatcher);
}

// Wakes dynamic bodies near the place a collider left, which may have lost their support, and near
// the place it reached, which may now be in its way.
void PhysicsWorld::Impl::wake_moved(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1,
                                    const btVector3& hi1) {
  // With many bodies the two places are looked up separately in the broadphase.
  if (dynamic_bodies.size() > kWakeScanLimit) {
    wake_region(lo0, hi0);
    wake_region(lo1, hi1);
    return;
  }
  // One test against where it was and is together rules out most bodies at once.
  btVector3 m(kWakeMargin, kWakeMargin, kWakeMargin);
  btVector3 lo = lo0, hi = hi0;
  lo.setMin(lo1);
  hi.setMax(hi1);
  const btDbvtVolume both = btDbvtVolume::FromMM(lo - m, hi + m);
  const btDbvtVolume was = btDbvtVolume::FromMM(lo0 - m, hi0 + m), is = btDbvtVolume::FromMM(lo1 - m, hi1 + m);
  for (BodyRec* b : dynamic_bodies) {
    auto* proxy = static_cast<btDbvtProxy*>(b->rigid->getBroadphaseHandle());
    if (!proxy || !proxy->leaf || !Intersect(proxy->leaf->volume, both)) continue;
    // The joined box also covers ground the collider was never at. For a move from x = 0 to x =
    // 10, a small body at 5 meets the joined box but neither end, and sleeps on.
    if (Intersect(proxy->leaf->volume, was) || Intersect(proxy->leaf->volume, is)) b->rigid->activate(true);
  }
}

void PhysicsWorld::Impl::wake_region(const btVector3& lo, const btVector3& hi) {
  btVector3 m(kWakeMargin, kWakeMargin, kWakeMargin);
  // Hit zones on grazing animals move every frame: with few dynamic bodies, testing each
  // one's broadphase box costs less than walking both broadphase trees. Either way the
  // bodies woken are those whose broadphase box meets the region.
  if (dynamic_bodies.size() <= kWakeScanLimit) {
    const btDbvtVolume region = btDbvtVolume::FromMM(lo - m, hi + m);
    for (BodyRec* b : dynamic_bodies) {
      auto* proxy = static_cast<btDbvtProxy*>(b->rigid->getBroadphaseHandle());
      if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, region)) b->rigid->activate(true);
    }
    return;
  }
  // The query reports colliders and characters as well, and the callback leaves those alone.
  WakeBodies cb;
  broadphase.aabbTest(lo - m, hi + m, cb);
}

// Puts a collider that is not yet in the world into it. refresh_body counts only enabled colliders
// on the body's list, so for a child both the flag and the list must be set before this call.
void PhysicsWorld::Impl::insert(ColliderRec& c) {
  if (c.is_child()) {
    c.body->compound->addChildShape(c.frame * c.offset, c.shape.get());
    refresh_body(*c.body);
    c.body->rigid->activate(true);
    return;
  }
  // set_pose changes only the frame of a disabled collider, so its transform is worked out afresh
  // here.
  c.object->setWorldTransform(world_transform(c));
  // The group is the layer's bit, which rays test. The last argument marks a trigger for
  // PairFilter and the ray callbacks.
  world->addCollisionObject(c.object.get(), int(1u << c.layer), c.trigger ? kTriggerMask : kSolidMask);
  c.in_world = true;
  // Remembers the box for later: once the collider moves or leaves, the bodies resting here have
  // to be found and woken.
  c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), c.box_lo, c.box_hi);
  if (!c.trigger) wake_region(c.box_lo, c.box_hi);
}

// Takes the collider out of the world but keeps its record, so insert can bring it back. A body
// losing a child is woken, since it may have been resting on it.
void PhysicsWorld::Impl::extract(ColliderRec& c) {
  if (c.is_child()) {
    BodyRec& b = *c.body;
    b.compound->removeChildShape(c.shape.get());
    // Drop the body's contact algorithms now: they may still point at the removed child.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(b.rigid->getBroadphaseHandle(), &dispatcher);
    refresh_body(b);
    b.rigid->activate(true);
  } else if (c.in_world) {
    world->removeCollisionObject(c.object.get());
    c.in_world = false;
    // A solid one here is standalone, so its box is where it was last placed.
    if (!c.trigger) wake_region(c.box_lo, c.box_hi);
  }
  // Without this, a collider switched off and on again inside a trigger would still count as
  // overlapping and would not enter anew.
  forget_pairs(uint32_t(c.id), c.trigger);
}

// Frees the record, so c and pointers to it are dead on return. The object leaves the world first,
// while its body link and shape are still there for extract to use.
void PhysicsWorld::Impl::destroy(ColliderRec& c) {
  if (c.enabled) extract(c);
  if (BodyRec* b = c.body) {
    b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &c), b->colliders.end());
    // riders counts a body's triggers whether enabled or not. When the last goes, step no longer
    // needs to visit the body for them.
    if (c.trigger && --b->riders == 0)
      bodies_with_riders.erase(std::remove(bodies_with_riders.begin(), bodies_with_riders.end(), b),
                               bodies_with_riders.end());
  }
  // Entries not yet taken must not hand out a removed collider's user pointer.
  ColliderId id = c.id;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const TriggerEvent& e) { return e.trigger.id == id || e.other.id == id; }),
                entries.end());
  if (c.type == ShapeType::heightfield) heightfields.erase(std::find(heightfields.begin(), heightfields.end(), &c));
  colliders.erase(uint32_t(id));
}

// Recomputes what a body derives from its solid colliders: the layers rays see, its box, its
// inertia and its sweep radius. Triggers are left out because they are not part of the compound.
void PhysicsWorld::Impl::refresh_body(BodyRec& b) {
  uint32_t layers = 0;
  float thinnest = std::numeric_limits<float>::max();
  for (const ColliderRec* c : b.colliders) {
    if (!c->enabled || c->trigger) continue;
    layers |= 1u << c->layer;
    thinnest = std::min(thinnest, c->thinnest);
  }
  b.compound->recalculateLocalAabb();
  if (btBroadphaseProxy* proxy = b.rigid->getBroadphaseHandle()) {
    // Written straight into the proxy, so the body need not be removed and added again, which
    // would throw away its contacts. Rays read the group at query time and PairFilter does not use
    // it.
    proxy->m_collisionFilterGroup = int(layers);
    world->updateSingleAabb(b.rigid.get());
  }
  // A kinematic body keeps the zero mass it was created with, which is how Bullet knows that
  // forces do not move it.
  if (!b.kinematic) {
    btVector3 inertia(0, 0, 0);
    // Bullet estimates a compound's inertia from its bounding box, with the centre of mass at the
    // body's origin.
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
    // Contact noise spins a body with the inertia of a shell case at tens of radians per
    // second: nothing turns as if it were smaller than a 5 cm ball. This also gives a body
    // without colliders some inertia.
    btScalar floor = 0.4f * b.mass * kMinInertiaRadius * kMinInertiaRadius;
    // For a mass of 10 the floor is 0.4 * 10 * 0.05 * 0.05 = 0.01 on each axis.
    inertia.setMax(btVector3(floor, floor, floor));
    b.rigid->setMassProps(b.mass, inertia);
    // Bullet keeps the inertia in world axes separately, and torque applied before the next step
    // would otherwise use the old one.
    b.rigid->updateInertiaTensor();
  }
  // A thinnest half side of 0.5 gives a radius of 0.4, and 0 means the body is not swept. The test
  // on layers matters: without enabled colliders, thinnest is still the largest float.
  b.sweep_radius = b.continuous && layers != 0 ? 0.8f * thinnest : 0.0f;
}

namespace {

// Finds the first surface a moving sphere runs into, ignoring its own body and triggers. Surfaces
// it moves along or away from do not count, or a body sliding on the ground would be stopped where
// it started.
struct ContinuousSweep final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  btVector3 motion;
  ContinuousSweep(const btVector3& from, const btVector3& to, const btCollisionObject* me)
      : ClosestConvexResultCallback(from, to), self(me), motion(to - from) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return p->m_clientObject != self && p->m_collisionFilterMask != kTriggerMask;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world_space) override {
    btVector3 n = in_world_space ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return m_closestHitFraction;  // moving away from it
    return ClosestConvexResultCallback::addSingleResult(r, in_world_space);
  }
};

// Does for thin bodies what ContinuousSweep does for thicker ones, by the same rules.
struct ContinuousRay final : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* self;
  ContinuousRay(const btVector3& from, const btVector3& to, const btCollisionObject* me)
      : ClosestRayResultCallback(from, to), self(me) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return p->m_clientObject != self && p->m_collisionFilterMask != kTriggerMask;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world_space) override {
    btVector3 n = world_normal(r, in_world_space);
    if (n.dot(m_rayToWorld - m_rayFromWorld) >= 0) return m_closestHitFraction;
    return ClosestRayResultCallback::addSingleResult(r, in_world_space);
  }
};

// Height of a heightfield's surface at local (x, z) from its corner, split into triangles
// as Bullet splits each cell: along the diagonal from (c + 1, r) to (c, r + 1).
float surface_height(const ColliderRec& h, float x, float z) {
  // Position counted in cells. The caller has checked that it lies on the grid.
  float u = x / h.cell_x, v = z / h.cell_z;
  // At the far edge u equals columns - 1, which is not the start of a cell. With 5 columns, u = 4
  // becomes cell 3 with fu = 1.
  int c = std::clamp(int(std::floor(u)), 0, h.columns - 2);
  int r = std::clamp(int(std::floor(v)), 0, h.rows - 2);
  float fu = u - float(c), fv = v - float(r);
  auto at = [&](int cc, int rr) { return h.heights[size_t(rr) * size_t(h.columns) + size_t(cc)]; };
  float h00 = at(c, r), h10 = at(c + 1, r), h01 = at(c, r + 1), h11 = at(c + 1, r + 1);
  // The triangle at the (c, r) corner: heights 0, 2 and 4 at h00, h10 and h01 with fu = 0.25 and
  // fv = 0.5 give 0 + 0.5 + 2 = 2.5.
  if (fu + fv <= 1) return h00 + fu * (h10 - h00) + fv * (h01 - h00);
  // The other triangle, measured back from h11. On the diagonal both formulas give the same
  // height.
  return h11 + (1 - fu) * (h01 - h11) + (1 - fv) * (h10 - h11);
}

}  // namespace

// A heightfield is a thin surface with nothing solid beneath it, so a body that slips under would
// fall on. This tests the centre of the body's box after each step and puts the body back on top.
void PhysicsWorld::Impl::lift_out_of_terrain(BodyRec& b) {
  btRigidBody& r = *b.rigid;
  btVector3 lo, hi;
  r.getCollisionShape()->getAabb(r.getWorldTransform(), lo, hi);
  btVector3 centre = (lo + hi) * 0.5f;
  for (const ColliderRec* h : heightfields) {
    if (!h->in_world) continue;
    // Leaves out the shift build_shape added for Bullet, so the local origin is the first sample
    // and x and z count up from 0.
    btTransform corner = h->frame * btTransform(btQuaternion::getIdentity(), h->center);
    btVector3 local = corner.invXform(centre);
    float width = float(h->columns - 1) * h->cell_x, depth = float(h->rows - 1) * h->cell_z;
    // Beyond the edge of the grid there is no surface, so being lower there is allowed.
    if (local.x() < 0 || local.z() < 0 || local.x() > width || local.z() > depth) continue;
    float surface = surface_height(*h, local.x(), local.z());
    if (local.y() >= surface) continue;
    // Back on top, its lowest point on the surface, no longer moving into it.
    btVector3 up = h->frame.getBasis().getColumn(1);
    // With the surface at 3, the centre at 1 and half a box height of 0.5, the body rises by 2 +
    // 0.5.
    btTransform t = r.getWorldTransform();
    t.setOrigin(t.getOrigin() + up * (surface - local.y() + (centre.y() - lo.y())));
    r.setWorldTransform(t);
    // Bullet keeps a second transform for interpolation, which must follow the jump.
    r.setInterpolationWorldTransform(t);
    btVector3 v = r.getLinearVelocity();
    // Takes away only the part pointing into the ground: with y up, (3, -4, 0) becomes (3, 0, 0),
    // so sliding goes on.
    if (v.dot(up) < 0) r.setLinearVelocity(v - up * v.dot(up));
    world->updateSingleAabb(&r);
    return;
  }
}

// Looks back over the step just taken, from step_start to the present origin, and stops the body
// at the first thing its path went through. step must have stored step_start before Bullet moved
// the body.
void PhysicsWorld::Impl::sweep_continuous(BodyRec& b) {
  btRigidBody& r = *b.rigid;
  btVector3 from = b.step_start, to = r.getWorldTransform().getOrigin();
  // The swept sphere fits inside the body: a step shorter than its radius cannot tunnel.
  btVector3 motion = to - from;
  btScalar len2 = motion.length2();
  // sweep_radius is 0.8 of the thinnest half side, and 0.8 squared times 1.5625 is 1. The sweep
  // therefore runs only when the body has moved farther than that half side. Comparing squares
  // spares slow bodies the square root.
  if (len2 <= b.sweep_radius * b.sweep_radius * 1.5625f) return;
  btVector3 stop;
  if (b.sweep_radius < kRaySweepRadius) {
    // As thin as a shell case: a ray is as good as a sphere and far cheaper.
    ContinuousRay cb(from, to, &r);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return;
    btScalar len = std::sqrt(len2);
    // The ray marks where the centre would touch, so the stop is drawn back by the radius. With a
    // motion of 2, a radius of 0.04 and a hit at 0.5 the fraction is 0.48. The lower limit of 0
    // keeps the body from ending up behind its start.
    stop = from + motion * std::max(btScalar(0), cb.m_closestHitFraction - b.sweep_radius / len);
  } else {
    btSphereShape sphere(b.sweep_radius);
    ContinuousSweep cb(from, to, &r);
    world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                           btTransform(btQuaternion::getIdentity(), to), cb, 0);
    if (!cb.hasHit()) return;
    // Here the fraction already belongs to the sphere's centre, so nothing is drawn back.
    stop = from.lerp(to, cb.m_closestHitFraction);
  }
  // Left touching, with its velocity: the next step's contact stops or deflects it.
  btTransform t = r.getWorldTransform();
  // Only the position is undone; the rotation reached in this step stays.
  t.setOrigin(stop);
  r.setWorldTransform(t);
  r.setInterpolationWorldTransform(t);
  world->updateSingleAabb(&r);
}

// Triggers are separate objects, so unlike a body's solid children they do not move with it by
// themselves. Call this after the body has its final transform. A disabled trigger is skipped,
// since insert places it when it returns.
void PhysicsWorld::Impl::sync_riders(BodyRec& b) {
  const btTransform& t = b.rigid->getWorldTransform();
  for (ColliderRec* c : b.colliders) {
    if (!c->trigger || !c->in_world) continue;
    c->object->setWorldTransform(t * c->frame * c->offset);
    world->updateSingleAabb(c->object.get());
  }
}

void PhysicsWorld::Impl::place_body(BodyRec& b, const btTransform& t) {
  btRigidBody& r = *b.rigid;
  // A kinematic body keeps its last step's transform as the start of its motion, so the
  // next step gives it the velocity that pushes what it meets.
  r.setWorldTransform(t);
  // A dynamic body is teleported: both transforms jump together, its velocity stays as it was, and
  // it is woken to react to its new surroundings.
  if (!b.kinematic) {
    r.setInterpolationWorldTransform(t);
    r.activate(true);
  }
  world->updateSingleAabb(&r);
  sync_riders(b);
}

// Turns a Bullet object into the ids and user data the caller knows. child matters for bodies
// alone, and if it finds no collider the result still names the body.
ColliderRef PhysicsWorld::Impl::ref_of(const btCollisionObject* obj, int child) const {
  ColliderRef r;
  const ColliderRec* c = nullptr;
  switch (obj->getUserIndex()) {
    case kKindCollider:
      c = static_cast<const ColliderRec*>(obj->getUserPointer());
      break;
    case kKindBody:
      c = child_collider(obj, child);
      if (!c) r.body = static_cast<const BodyRec*>(obj->getUserPointer())->id;
      break;
    // A character has no collider record, so its own fields fill the result and the collider part
    // below is skipped.
    case kKindCharacter: {
      auto* ch = static_cast<const CharacterRec*>(obj->getUserPointer());
      r.character = ch->id;
      r.layer = ch->layer;
      r.user = ch->user;
      r.user_id = ch->user_id;
      return r;
    }
    default:
      return r;
  }
  if (c) {
    r.id = c->id;
    r.body = c->body ? c->body->id : BodyId::none;
    r.layer = c->layer;
    r.is_trigger = c->trigger;
    r.user = c->user;
    r.user_id = c->user_id;
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Triggers

void PhysicsWorld::Impl::scan_triggers() {
  // One contact point between a trigger and something else. A pair can have several, which the
  // sort below brings together. The pointers are used only during this call.
  struct Seen {
    uint64_t key;
    bool touching;
    const btCollisionObject* trigger;
    const btCollisionObject* other;
    int child;
  };
  std::vector<Seen> seen;
  int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int points = m->getNumContacts();
    // A manifold exists as soon as the boxes overlap, even while the shapes are still apart.
    if (points == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    // Only triggers lack a contact response.
    bool ta = !a->hasContactResponse(), tb = !b->hasContactResponse();
    // Neither being a trigger means an ordinary solid contact.
    if (ta == tb) continue;
    const btCollisionObject* trigger = ta ? a : b;
    const btCollisionObject* other = ta ? b : a;
    uint32_t trigger_id = uint32_t(static_cast<const ColliderRec*>(trigger->getUserPointer())->id);
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Each side of a contact has its own index. If the trigger is the first object, the child
      // belongs to the second.
      int child = ta ? pt.m_index1 : pt.m_index0;
      uint64_t other_key;
      switch (other->getUserIndex()) {
        case kKindCollider:
          other_key = uint32_t(static_cast<const ColliderRec*>(other->getUserPointer())->id);
          child = -1;
          break;
        case kKindBody: {
          const ColliderRec* c = child_collider(other, child);
          if (!c) continue;
          other_key = uint32_t(c->id);
          break;
        }
        case kKindCharacter:
          // Characters and colliders are numbered separately; the extra bit keeps character 7
          // apart from collider 7.
          other_key = uint32_t(static_cast<const CharacterRec*>(other->getUserPointer())->id) | kCharacterBit;
          child = -1;
          break;
        default:
          continue;
      }
      // Bullet also keeps points for shapes that are merely close, with a positive distance. Only
      // zero or less counts as touching.
      seen.push_back({pair_key(trigger_id, other_key), pt.getDistance() <= 0, trigger, other, child});
    }
  }
  // Besides grouping the points, the order makes now come out sorted, which the binary search
  // needs at the next step.
  std::sort(seen.begin(), seen.end(), [](const Seen& x, const Seen& y) { return x.key < y.key; });

  // A pair enters when it first penetrates and stays while its contact lasts, so a body
  // resting on a trigger's surface does not enter again at every step.
  std::vector<uint64_t> now;
  for (size_t i = 0; i < seen.size();) {
    size_t j = i;
    bool touching = false;
    for (; j < seen.size() && seen[j].key == seen[i].key; ++j) touching |= seen[j].touching;
    bool before = std::binary_search(overlapping.begin(), overlapping.end(), seen[i].key);
    // A pair first seen at a distance of 0.01 is ignored. At -0.002 it enters; back at 0.01 it
    // stays without a second entry, and with no contact points left it drops out.
    if (before || touching) now.push_back(seen[i].key);
    if (!before && touching) entries.push_back({ref_of(seen[i].trigger, -1), ref_of(seen[i].other, seen[i].child)});
    i = j;
  }
  // Pairs with no contact this step are not in now and are forgotten, so a later touch counts as a
  // new entry.
  overlapping.swap(now);
}

// The upper 32 bits of a key are the trigger and the lower 32 the other side, so the flag says
// which half to compare. For a character, side must include kCharacterBit. Erasing keeps the list
// sorted.
void PhysicsWorld::Impl::forget_pairs(uint64_t side, bool is_trigger) {
  overlapping.erase(std::remove_if(overlapping.begin(), overlapping.end(),
                                   [&](uint64_t k) { return is_trigger ? (k >> 32) == side : (k & 0xFFFFFFFFu) == side; }),
                    overlapping.end());
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
// A moved-from world has a null impl_, so until it is assigned again it can only be destroyed.
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

Vec3 PhysicsWorld::gravity() const { return from_bt(impl_->world->getGravity()); }

// A value that is not finite is ignored and the old gravity stays.
void PhysicsWorld::set_gravity(Vec3 g) {
  if (!finite(g)) return;
  impl_->world->setGravity(to_bt(g));
  // Bullet only hands the new gravity to awake bodies; sleeping ones would wake with the old.
  for (BodyRec* b : impl_->dynamic_bodies) {
    // Setting gravity directly on such a body would get round the flag that shields it from the
    // world's gravity.
    if (!b->use_gravity) continue;
    b->rigid->setGravity(to_bt(g));
    b->rigid->activate(true);
  }
}

// Checks the whole description before anything enters the world, so a failure returns none and
// leaves the world as it was. The pose is in world space even when a body is named.
ColliderId PhysicsWorld::add_collider(ColliderDesc desc, std::string* error) {
  Impl& w = *impl_;
  std::string err;
  // Layers are bits in a 32-bit mask, so a number outside the range could not be shifted into
  // place.
  if (desc.layer < 0 || desc.layer >= kLayerCount) {
    report(error, "collider: layer must be 0..31, got " + std::to_string(desc.layer));
    return ColliderId::none;
  }
  if (!clean_pose(desc.pose, err) || !finite(desc.center)) {
    // An empty err means the pose was fine and the center was at fault.
    report(error, "collider: " + (err.empty() ? std::string("center must be finite") : err));
    return ColliderId::none;
  }
  BodyRec* body = nullptr;
  if (desc.body != BodyId::none && !(body = w.find(desc.body))) {
    report(error, "collider: unknown body " + std::to_string(uint32_t(desc.body)));
    return ColliderId::none;
  }
  auto c = std::make_unique<ColliderRec>();
  c->offset.setOrigin(to_bt(desc.center));
  if (!w.build_shape(*c, desc, err)) {
    report(error, "collider: " + err);
    return ColliderId::none;
  }
  c->id = ColliderId(w.next_collider++);
  c->type = desc.shape;
  c->trigger = desc.is_trigger;
  c->enabled = desc.enabled;
  c->layer = desc.layer;
  c->user = desc.user;
  c->user_id = desc.user_id;
  c->owner = desc.owner;
  c->body = body;
  // child_collider and SmallConvexPairs find the record through its shape. The record stays at
  // this address when its unique_ptr moves into the map.
  c->shape->setUserPointer(c.get());
  // For an unrotated body at x = 10, a collider placed at x = 12 gets a frame at x = 2. From then
  // on it follows the body.
  c->frame = body ? body->rigid->getWorldTransform().inverse() * to_bt(desc.pose) : to_bt(desc.pose);
  if (!c->is_child()) {
    c->object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c->object;
    o.setCollisionShape(c->shape.get());
    o.setUserIndex(kKindCollider);
    o.setUserPointer(c.get());
    o.setFriction(kFriction);
    // A trigger on a body moves with it, so it is kinematic and not static.
    int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Triggers stay awake so that they also meet sleeping bodies and static colliders.
    o.forceActivationState(c->trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  }
  ColliderRec* ptr = c.get();
  w.colliders.emplace(uint32_t(ptr->id), std::move(c));
  if (ptr->type == ShapeType::heightfield) w.heightfields.push_back(ptr);
  if (body) {
    body->colliders.push_back(ptr);
    // The first trigger puts the body on the list of those whose triggers step has to move.
    if (ptr->trigger && body->riders++ == 0) w.bodies_with_riders.push_back(body);
  }
  if (ptr->enabled) {
    w.insert(*ptr);
  } else if (body && !ptr->trigger) {
    w.refresh_body(*body);
  }
  return ptr->id;
}

bool PhysicsWorld::remove_collider(ColliderId id) {
  ColliderRec* c = impl_->find(id);
  if (!c) return false;
  impl_->destroy(*c);
  return true;
}

bool PhysicsWorld::set_enabled(ColliderId id, bool enabled) {
  ColliderRec* c = impl_->find(id);
  if (!c) return false;
  // Repeating the present state succeeds without touching the world, so a shape is not inserted
  // twice.
  if (c->enabled == enabled) return true;
  // refresh_body goes by this flag, so it changes before insert or extract runs.
  c->enabled = enabled;
  if (enabled) {
    impl_->insert(*c);
  } else {
    impl_->extract(*c);
  }
  return true;
}

bool PhysicsWorld::is_enabled(ColliderId id) const {
  const ColliderRec* c = impl_->find(id);
  return c && c->enabled;
}

// Takes a world pose. An attached collider moves relative to its body, which stays where it is. A
// disabled one only stores its new frame, and insert applies it later.
bool PhysicsWorld::set_pose(ColliderId id, Pose pose) {
  Impl& w = *impl_;
  ColliderRec* c = w.find(id);
  std::string err;
  if (!c || !clean_pose(pose, err)) return false;
  if (BodyRec* b = c->body) {
    c->frame = b->rigid->getWorldTransform().inverse() * to_bt(pose);
    if (c->trigger) {
      if (c->in_world) {
        c->object->setWorldTransform(w.world_transform(*c));
        w.world->updateSingleAabb(c->object.get());
      }
    } else if (c->enabled) {
      btCompoundShape& comp = *b->compound;
      // Child indices change when a child is removed, so the child is looked up by its shape.
      for (int i = 0; i < comp.getNumChildShapes(); ++i) {
        if (comp.getChildShape(i) != c->shape.get()) continue;
        comp.updateChildTransform(i, c->frame * c->offset, true);
        break;
      }
      w.world->updateSingleAabb(b->rigid.get());
      if (!b->kinematic) b->rigid->activate(true);
    }
    return true;
  }
  c->frame = to_bt(pose);
  if (c->in_world) {
    btCollisionObject& o = *c->object;
    // The old box is about to be overwritten, and wake_moved needs it to find what rested there.
    const btVector3 lo0 = c->box_lo, hi0 = c->box_hi;
    o.setWorldTransform(w.world_transform(*c));
    o.getCollisionShape()->getAabb(o.getWorldTransform(), c->box_lo, c->box_hi);
    if (c->trigger) {
      // Triggers stay awake, so Bullet refreshes their boxes every step anyway.
      w.world->updateSingleAabb(&o);
    } else {
      w.follow_in_broadphase(o, c->box_lo, c->box_hi);
      // Whatever rested on or lies in the way of a moved static collider must react.
      w.wake_moved(lo0, hi0, c->box_lo, c->box_hi);
    }
  }
  return true;
}

// Leaves out the offset, so the caller gets back the pose it set, with the rotation normalised,
// and not the centre of the shape.
std::optional<Pose> PhysicsWorld::pose(ColliderId id) const {
  const ColliderRec* c = impl_->find(id);
  if (!c) return std::nullopt;
  return from_bt(c->body ? c->body->rigid->getWorldTransform() * c->frame : c->frame);
}

// Worked out from the shape and not from the broadphase, so it also answers for a disabled
// collider and has no slack in it.
std::optional<Bounds> PhysicsWorld::world_bounds(ColliderId id) const {
  const ColliderRec* c = impl_->find(id);
  if (!c) return std::nullopt;
  btVector3 lo, hi;
  c->shape->getAabb(impl_->world_transform(*c), lo, hi);
  return to_bounds(lo, hi);
}

// Creates a body without colliders; add_collider attaches them later. As with colliders, a refused
// description returns none before anything is created.
BodyId PhysicsWorld::add_body(const BodyDesc& d, std::string* error) {
  Impl& w = *impl_;
  Pose pose = d.pose;
  std::string err;
  if (!clean_pose(pose, err)) {
    report(error, "body: " + err);
    return BodyId::none;
  }
  if (!finite(d.mass) || !(d.mass > 0)) {
    report(error, "body: mass must be positive");
    return BodyId::none;
  }
  if (!finite(d.drag) || !finite(d.angular_drag) || d.drag < 0 || d.angular_drag < 0) {
    report(error, "body: drag and angular drag must be 0 or more");
    return BodyId::none;
  }
  // Infinity passes and means no limit, as no spin can exceed it in step.
  if (std::isnan(d.max_angular_velocity) || !(d.max_angular_velocity > 0)) {
    report(error, "body: max angular velocity must be positive");
    return BodyId::none;
  }
  auto b = std::make_unique<BodyRec>();
  b->id = BodyId(w.next_body++);
  b->mass = d.mass;
  b->drag = d.drag;
  b->angular_drag = d.angular_drag;
  b->max_spin = d.max_angular_velocity;
  b->kinematic = d.kinematic;
  b->continuous = d.continuous;
  b->freeze_rotation = d.freeze_rotation;
  b->use_gravity = d.use_gravity;
  b->compound = std::make_unique<btCompoundShape>();
  // Without a motion state, poses are read straight from the rigid body.
  btRigidBody::btRigidBodyConstructionInfo info(d.kinematic ? 0.0f : d.mass, nullptr, b->compound.get());
  info.m_startWorldTransform = to_bt(pose);
  info.m_friction = kFriction;
  info.m_linearSleepingThreshold = kSleepLinear;
  info.m_angularSleepingThreshold = kSleepAngular;
  b->rigid = std::make_unique<btRigidBody>(info);
  btRigidBody& r = *b->rigid;
  r.setUserIndex(kKindBody);
  r.setUserPointer(b.get());
  // Bullet marks a body of mass zero as static, so that flag is exchanged for the kinematic one.
  // Such a body must not fall asleep, or moving it would go unnoticed by what it touches.
  if (d.kinematic) {
    r.setCollisionFlags((r.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                        btCollisionObject::CF_KINEMATIC_OBJECT);
    r.forceActivationState(DISABLE_DEACTIVATION);
  }
  // Has to be set before addRigidBody, which hands the world's gravity to bodies without this
  // flag.
  if (!d.use_gravity) r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  if (d.freeze_rotation) r.setAngularFactor(0);
  // Filter group 0 until a collider brings its layer: rays skip an empty body.
  w.world->addRigidBody(&r, 0, kSolidMask);
  w.refresh_body(*b);
  BodyRec* ptr = b.get();
  w.bodies.emplace(uint32_t(ptr->id), std::move(b));
  // Kinematic bodies stay off this list, so drag, spin limits, sweeps and waking pass them by.
  if (!d.kinematic) w.dynamic_bodies.push_back(ptr);
  return ptr->id;
}

bool PhysicsWorld::remove_body(BodyId id) {
  Impl& w = *impl_;
  BodyRec* b = w.find(id);
  if (!b) return false;
  // destroy takes each collider off the body's own list, so the loop walks a copy.
  std::vector<ColliderRec*> attached = b->colliders;
  for (ColliderRec* c : attached) w.destroy(*c);
  // The colliders went first, because extract still needs the body and its broadphase handle.
  w.world->removeRigidBody(b->rigid.get());
  w.dynamic_bodies.erase(std::remove(w.dynamic_bodies.begin(), w.dynamic_bodies.end(), b), w.dynamic_bodies.end());
  w.bodies.erase(uint32_t(id));
  return true;
}

std::optional<Pose> PhysicsWorld::body_pose(BodyId id) const {
  const BodyRec* b = impl_->find(id);
  if (!b) return std::nullopt;
  return from_bt(b->rigid->getWorldTransform());
}

bool PhysicsWorld::set_body_pose(BodyId id, Pose pose) {
  BodyRec* b = impl_->find(id);
  std::string err;
  if (!b || !clean_pose(pose, err)) return false;
  impl_->place_body(*b, to_bt(pose));
  return true;
}

Vec3 PhysicsWorld::velocity(BodyId id) const {
  const BodyRec* b = impl_->find(id);
  return b ? from_bt(b->rigid->getLinearVelocity()) : Vec3{};
}

bool PhysicsWorld::set_velocity(BodyId id, Vec3 v) {
  BodyRec* b = impl_->find(id);
  // A kinematic body gets its velocity from how it is moved, so setting one is refused.
  if (!b || b->kinematic || !finite(v)) return false;
  b->rigid->setLinearVelocity(to_bt(v));
  b->rigid->activate(true);
  return true;
}

Vec3 PhysicsWorld::angular_velocity(BodyId id) const {
  const BodyRec* b = impl_->find(id);
  return b ? from_bt(b->rigid->getAngularVelocity()) : Vec3{};
}

bool PhysicsWorld::set_angular_velocity(BodyId id, Vec3 w) {
  BodyRec* b = impl_->find(id);
  if (!b || b->kinematic || !finite(w)) return false;
  // The factor is zero on each axis when rotation is frozen, so such a body keeps a spin of zero.
  b->rigid->setAngularVelocity(to_bt(w) * b->rigid->getAngularFactor());
  b->rigid->activate(true);
  return true;
}

// Impulses change the velocity at once, while forces gather in Bullet and act during the next
// step. Either wakes the body, since a sleeping one would not respond.
bool PhysicsWorld::add_force(BodyId id, Vec3 force, ForceMode mode) {
  BodyRec* b = impl_->find(id);
  if (!b || b->kinematic || !finite(force)) return false;
  btRigidBody& r = *b->rigid;
  btVector3 f = to_bt(force);
  switch (mode) {
    case ForceMode::force: r.applyCentralForce(f); break;
    // Bullet divides by the mass, so multiplying first cancels it: an acceleration of 2 on a mass
    // of 5 is a force of 10.
    case ForceMode::acceleration: r.applyCentralForce(f * b->mass); break;
    case ForceMode::impulse: r.applyCentralImpulse(f); break;
    case ForceMode::velocity_change: r.applyCentralImpulse(f * b->mass); break;
  }
  r.activate(true);
  return true;
}

bool PhysicsWorld::add_torque(BodyId id, Vec3 torque, ForceMode mode) {
  BodyRec* b = impl_->find(id);
  if (!b || b->kinematic || !finite(torque)) return false;
  btRigidBody& r = *b->rigid;
  btVector3 t = to_bt(torque);
  // Acceleration and velocity change ignore the inertia: undo it in the body's own axes.
  auto times_inertia = [&](const btVector3& v) {
    const btMatrix3x3& basis = r.getWorldTransform().getBasis();
    btVector3 local = basis.transpose() * v;
    btVector3 inv = r.getInvInertiaDiagLocal();
    // Bullet stores the inverse inertia: with an inverse of 4, an angular acceleration of 8 needs
    // a torque of 2. An inverse of 0 means the body cannot turn about that axis.
    for (int i = 0; i < 3; ++i) local[i] = inv[i] != 0 ? local[i] / inv[i] : 0;
    return basis * local;
  };
  switch (mode) {
    case ForceMode::force: r.applyTorque(t); break;
    case ForceMode::acceleration: r.applyTorque(times_inertia(t)); break;
    case ForceMode::impulse: r.applyTorqueImpulse(t); break;
    // Sets the spin directly and so needs no inertia, but the angular factor must be applied by
    // hand to respect frozen rotation.
    case ForceMode::velocity_change: r.setAngularVelocity(r.getAngularVelocity() + t * r.getAngularFactor()); break;
  }
  r.activate(true);
  return true;
}

bool PhysicsWorld::wake_up(BodyId id) {
  BodyRec* b = impl_->find(id);
  if (!b) return false;
  b->rigid->activate(true);
  return true;
}

bool PhysicsWorld::is_sleeping(BodyId id) const {
  const BodyRec* b = impl_->find(id);
  return b && b->rigid->getActivationState() == ISLAND_SLEEPING;
}

bool PhysicsWorld::is_kinematic(BodyId id) const {
  const BodyRec* b = impl_->find(id);
  return b && b->kinematic;
}

// Advances the world once by dt. A dt that is not finite and positive returns false and changes
// nothing.
bool PhysicsWorld::step(float dt) {
  if (!finite(dt) || !(dt > 0)) return false;
  Impl& w = *impl_;
  for (BodyRec* b : w.dynamic_bodies) {
    if ((b->drag == 0 && b->angular_drag == 0) || !b->rigid->isActive()) continue;
    btRigidBody& r = *b->rigid;
    // Dividing keeps the direction however strong the drag: with drag 2 and dt 0.02, a speed of 10
    // becomes 10 / 1.04, about 9.6. Subtracting a share could reverse the motion when drag times
    // dt exceeds 1.
    r.setLinearVelocity(r.getLinearVelocity() / (1 + b->drag * dt));
    r.setAngularVelocity(r.getAngularVelocity() / (1 + b->angular_drag * dt));
  }
  for (BodyRec* b : w.dynamic_bodies)
    if (b->sweep_radius > 0) b->step_start = b->rigid->getWorldTransform().getOrigin();
  w.world->step_once(dt);
  for (BodyRec* b : w.dynamic_bodies) {
    // A sleeping body has not moved, so there is nothing to correct.
    if (!b->rigid->isActive()) continue;
    btVector3 spin = b->rigid->getAngularVelocity();
    // With a limit of 10, a spin of 30 is scaled by a third and keeps its axis.
    if (spin.length2() > b->max_spin * b->max_spin) b->rigid->setAngularVelocity(spin * (b->max_spin / spin.length()));
    // A body without children has no box for the terrain test to use.
    if (b->compound->getNumChildShapes() == 0) continue;
    // The sweep can move the body back, so the terrain test comes after it and judges the final
    // position.
    if (b->sweep_radius > 0) w.sweep_continuous(*b);
    if (!w.heightfields.empty()) w.lift_out_of_terrain(*b);
  }
  // Triggers follow only now, once sweeps and lifts have settled where their bodies are.
  for (BodyRec* b : w.bodies_with_riders)
    if (b->rigid->isActive()) w.sync_riders(*b);
  w.scan_triggers();
  return true;
}

// Entries gather over steps until taken. Taking them leaves the list empty, so each is handed out
// once.
std::vector<TriggerEvent> PhysicsWorld::take_trigger_entries() { return std::exchange(impl_->entries, {}); }

// Returns the nearest hit, or nothing for an empty mask, an unusable ray or a miss. The distance
// is in world units, whatever the length of direction.
std::optional<RayHit> PhysicsWorld::ray_cast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask,
                                             bool hit_triggers) const {
  btVector3 from, to;
  float length;
  if (layer_mask == 0 || !ray_setup(origin, direction, max_distance, from, to, length)) return std::nullopt;
  ClosestRay cb(layer_mask, hit_triggers);
  impl_->world->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RayHit h;
  btVector3 p;
  p.setInterpolate3(from, to, cb.m_closestHitFraction);
  h.point = from_bt(p);
  h.normal = from_bt(cb.normal.normalized());
  h.distance = cb.m_closestHitFraction * length;
  h.collider = impl_->ref_of(cb.m_collisionObject, cb.child);
  return h;
}

// Same checks as ray_cast, but returns the hits unsorted; a caller that wants them by distance has
// to sort.
std::vector<RayHit> PhysicsWorld::ray_cast_all(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask,
                                               bool hit_triggers) const {
  std::vector<RayHit> hits;
  btVector3 from, to;
  float length;
  if (layer_mask == 0 || !ray_setup(origin, direction, max_distance, from, to, length)) return hits;
  AllRays cb(layer_mask, hit_triggers, from, to, length, impl_.get(), &hits);
  impl_->world->rayTest(from, to, cb);
  return hits;
}

// The world stays owned by impl_. Moving this PhysicsWorld hands impl_ over, so the pointer
// remains valid for as long as the new owner lives.
btDiscreteDynamicsWorld* PhysicsWorld::bullet_world() { return impl_->world.get(); }

}  // namespace tl
