#pragma once
// Private to the physics module: the Bullet objects behind PhysicsWorld.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

namespace tl {

// What a btCollisionObject's user index says its user pointer is.
enum ObjectKind : int { kKindCollider = 1, kKindBody = 2, kKindCharacter = 3 };

// Broadphase proxies carry the layer bits as their filter group. Triggers carry a filter
// mask of 0: raw Bullet callbacks and swept collision then skip them, and our own
// callbacks tell them apart with one load.
constexpr int kSolidMask = -1;
constexpr int kTriggerMask = 0;

inline btVector3 to_bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion to_bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform to_bt(const Pose& p) { return btTransform(to_bt(p.rotation), to_bt(p.position)); }
inline Vec3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Pose from_bt(const btTransform& t) { return {from_bt(t.getOrigin()), from_bt(t.getRotation())}; }

struct BodyRec;

struct ColliderRec {
  ColliderId id{};
  ShapeType type = ShapeType::box;
  bool trigger = false;
  bool enabled = true;
  int layer = 0;
  void* user = nullptr;
  uint64_t user_id = 0;
  uint64_t owner = 0;

  std::unique_ptr<btCollisionShape> shape;
  // Data Bullet reads in place.
  std::vector<float> heights;
  int columns = 0, rows = 0;
  float cell_x = 1, cell_z = 1;
  btVector3 center{0, 0, 0};  // the grid corner within the collider's frame
  std::vector<btScalar> vertex_data;
  std::vector<int> index_data;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;

  btTransform frame = btTransform::getIdentity();   // world pose, or relative to the body
  btVector3 box_lo{0, 0, 0}, box_hi{0, 0, 0};        // standalone and solid: its shape's box where it was last placed
  btTransform offset = btTransform::getIdentity();  // shape within the collider's frame
  float thinnest = 0;                               // smallest half size, for swept collision

  BodyRec* body = nullptr;
  // Own object for a standalone collider and for a trigger riding on a body; a solid
  // collider of a body is a child of the body's compound instead.
  std::unique_ptr<btCollisionObject> object;
  bool in_world = false;

  bool is_child() const { return body != nullptr && !trigger; }
};

struct BodyRec {
  BodyId id{};
  float mass = 1;
  float drag = 0;
  float angular_drag = 0;
  float max_spin = 7;
  bool kinematic = false;
  bool continuous = false;
  bool freeze_rotation = false;
  bool use_gravity = true;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  std::vector<ColliderRec*> colliders;  // attached ones, enabled or not
  int riders = 0;                    // attached triggers, which follow the body's pose
  float sweep_radius = 0;            // swept collision: 0 when off
  btVector3 step_start{0, 0, 0};
};

struct CharacterRec {
  ControllerId id{};
  Vec3 center;
  float radius = 0.5f;
  float height = 2.0f;
  float step_offset = 0.3f;
  float min_ground_y = 0.7f;  // cosine of the slope limit
  bool enabled = true;
  bool grounded = false;
  Vec3 velocity;
  int layer = 0;
  void* user = nullptr;
  uint64_t user_id = 0;
  uint64_t owner = 0;
  std::unique_ptr<btCapsuleShape> shape;
  std::unique_ptr<btCollisionObject> object;
  bool in_world = false;
};

// Exposes one plain step of exactly dt: stepSimulation skips steps below FLT_EPSILON,
// which the slowest time scales ask for.
class SteppedWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void step_once(btScalar dt) {
    saveKinematicState(dt);
    applyGravity();
    internalSingleStepSimulation(dt);
    clearForces();
  }
};

// Convex pairs where one side is small (thinnest half size under this) get several contact
// points from their first touch: with Bullet's single point a shell case on a terrain
// triangle tips about it and falls through. Larger bodies gather points over a few steps.
constexpr float kSmallBody = 0.05f;

class CollisionConfig : public btDefaultCollisionConfiguration {
 public:
  CollisionConfig();
  btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int a, int b) override;

 private:
  struct SmallConvexPairs final : btCollisionAlgorithmCreateFunc {
    btConvexPenetrationDepthSolver* solver = nullptr;
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
  };
  SmallConvexPairs small_pairs;
};

// Which broadphase pairs reach the narrowphase.
struct PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  // Declared in the order Bullet needs them torn down in reverse.
  CollisionConfig config;
  btCollisionDispatcher dispatcher{&config};
  PairFilter pair_filter;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<SteppedWorld> world;

  uint32_t next_collider = 1, next_body = 1, next_character = 1;
  std::unordered_map<uint32_t, std::unique_ptr<ColliderRec>> colliders;
  std::unordered_map<uint32_t, std::unique_ptr<BodyRec>> bodies;
  std::unordered_map<uint32_t, std::unique_ptr<CharacterRec>> characters;
  std::vector<BodyRec*> dynamic_bodies;
  std::vector<BodyRec*> bodies_with_riders;
  std::vector<ColliderRec*> heightfields;

  // Trigger pairs overlapping after the last step (sorted keys) and entries not yet taken.
  std::vector<uint64_t> overlapping;
  std::vector<TriggerEvent> entries;

  ColliderRec* find(ColliderId id) const;
  BodyRec* find(BodyId id) const;
  CharacterRec* find(ControllerId id) const;

  // Colliders.
  bool build_shape(ColliderRec& c, const ColliderDesc& d, std::string& error);
  btTransform world_transform(const ColliderRec& c) const;
  void insert(ColliderRec& c);
  void extract(ColliderRec& c);
  void destroy(ColliderRec& c);
  // Wakes the dynamic bodies near a region that something static left or entered.
  void wake_region(const btVector3& lo, const btVector3& hi);
  // The same for a static collider that moved from one box to another.
  void wake_moved(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1);
  // Hit zones on grazing animals move a little every frame, and Bullet moves every static
  // proxy it is told about from its fixed tree to its dynamic tree and back two steps later.
  // A moved standalone collider's broadphase box is therefore kept larger than the collider
  // and only changed when the collider (lo, hi: its shape's box) leaves it. Rays, sweeps and
  // contacts test the collider itself; the box only decides which pairs are looked at.
  void follow_in_broadphase(btCollisionObject& o, btVector3 lo, btVector3 hi);

  // Bodies.
  void refresh_body(BodyRec& b);
  void sync_riders(BodyRec& b);
  void place_body(BodyRec& b, const btTransform& t);
  // Bullet sweeps only convex bodies and ours are compounds: pull back each continuous
  // body that went through something during the step to where it first touched.
  void sweep_continuous(BodyRec& b);
  // A heightfield is solid below its surface, as terrain is: a body whose centre ends a step
  // under it went through (Bullet's heightfield is a two-sided sheet) and is put back on top.
  void lift_out_of_terrain(BodyRec& b);

  // Triggers.
  void scan_triggers();
  void forget_pairs(uint64_t side, bool is_trigger);
  ColliderRef ref_of(const btCollisionObject* obj, int child) const;

  // Characters.
  btTransform capsule_transform(const CharacterRec& ch, Vec3 position) const;
  void place_character(CharacterRec& ch, Vec3 position);
  CollisionFlags move(CharacterRec& ch, Vec3 motion, float dt);
};

// Pair keys: trigger collider id in the high half, the other side in the low half with the
// top bit set for a character.
constexpr uint64_t kCharacterBit = 1ull << 31;
inline uint64_t pair_key(uint32_t trigger, uint64_t other) { return (uint64_t(trigger) << 32) | other; }

}  // namespace tl
