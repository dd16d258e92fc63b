#pragma once
// The physics world of one scene: colliders, rigid bodies, character controllers, trigger
// entries and ray queries. Coordinates pass through unchanged (left-handed, +Y up, +Z forward);
// every pose given or returned is in world space.
//
// Errors: an add_* call with bad input returns the `none` id and, when `error` is given, a
// message; the world is left as it was. Calls with an unknown or removed id do nothing and
// return false (or a zero value). Ids are never reused within one world.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class btDiscreteDynamicsWorld;

namespace tl {

enum class ColliderId : uint32_t { none = 0 };
enum class BodyId : uint32_t { none = 0 };
enum class ControllerId : uint32_t { none = 0 };

enum class ShapeType { box, sphere, capsule, mesh, heightfield };

// What add_force/add_torque mean by their vector: force (N, spread over the next step),
// impulse (N·s, at once), velocity change (m/s, at once, mass ignored), acceleration
// (m/s², over the next step, mass ignored).
enum class ForceMode {
  force,
  impulse,
  velocity_change,
  acceleration,
  // The spellings the component layer uses.
  Force = force,
  Impulse = impulse,
  VelocityChange = velocity_change,
  Acceleration = acceleration
};

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr int kLayerCount = 32;

struct Pose {
  Vec3 position;
  Quat rotation;
};

struct ColliderDesc {
  ShapeType shape = ShapeType::box;
  Vec3 half_extents{0.5f, 0.5f, 0.5f};  // box
  float radius = 0.5f;                   // sphere, capsule
  float height = 2.0f;                   // capsule, end to end along its local Y; below 2 × radius it is a sphere
  std::vector<Vec3> vertices;            // mesh (static only)
  std::vector<uint32_t> indices;         // mesh, three per triangle
  // Heightfield (static only): columns samples along local X, rows along local Z, heights
  // row by row (heights[row * columns + column]). Sample (c, r) lies at local
  // (c * cell_size_x, height, r * cell_size_z): the collider's origin is the grid corner.
  // A heightfield is solid below its surface, as terrain is: a dynamic body whose centre ends
  // a step under it (fast and thin, it went through) is put back on top.
  int columns = 0;
  int rows = 0;
  std::vector<float> heights;
  float cell_size_x = 1.0f;
  float cell_size_z = 1.0f;

  Vec3 center;    // offset of the shape in the collider's own frame
  Pose pose;      // world pose of the collider's frame, also when it is attached to a body
  BodyId body = BodyId::none;  // attach to this body: moves with it, hits report it
  bool is_trigger = false;
  bool enabled = true;
  int layer = 0;  // 0..31
  void* user = nullptr;
  uint64_t user_id = 0;
  // Non-zero: part of the character with this owner (a hit zone on an animal's bone). Its
  // character passes through it; everything else meets it as usual.
  uint64_t owner = 0;
};

// Bodies thinner than about 5 cm turn as if they were a 5 cm ball and get several contact
// points from their first touch, which keeps shell cases from tipping through the ground.
struct BodyDesc {
  Pose pose;
  float mass = 1.0f;
  float drag = 0.0f;          // 1/s; each step v ← v / (1 + drag · dt)
  float angular_drag = 0.05f;
  // Spin is capped, which also keeps small light bodies (shell cases) from being flung
  // about by contact noise.
  float max_angular_velocity = 7.0f;  // radians per second
  bool use_gravity = true;
  bool kinematic = false;     // moved only by set_body_pose; pushes dynamic bodies
  // Swept collision for fast or thin bodies (bullets, shell cases): a sphere a little smaller
  // than the body's thinnest collider is swept from the body's origin over each step that
  // moves it further than that. Without it a body moving more than its thickness in a step
  // can pass through a thin collider.
  bool continuous = false;
  bool freeze_rotation = false;
};

struct CharacterDesc {
  Vec3 position;            // the controller's origin; the capsule's centre is position + center
  Vec3 center;
  float radius = 0.5f;
  float height = 2.0f;      // end to end
  float step_offset = 0.3f;
  float slope_limit = 45.0f;  // degrees: steeper ground is a wall and does not count as ground
  bool enabled = true;
  int layer = 0;
  void* user = nullptr;
  uint64_t user_id = 0;
  uint64_t owner = 0;  // non-zero: colliders with the same owner are its own parts
};

struct CollisionFlags {
  bool sides = false;
  bool above = false;
  bool below = false;
  bool any() const { return sides || above || below; }
};

// Whatever a ray hit or a trigger met: a collider (standalone or part of a body) or the
// capsule of a character controller.
struct ColliderRef {
  ColliderId id = ColliderId::none;  // none for a character's capsule
  BodyId body = BodyId::none;        // the body the collider is attached to, if any
  ControllerId character = ControllerId::none;
  int layer = 0;
  bool is_trigger = false;
  void* user = nullptr;
  uint64_t user_id = 0;
};

struct RayHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  ColliderRef collider;
};

struct TriggerEvent {
  ColliderRef trigger;
  ColliderRef other;
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(PhysicsWorld&&) noexcept;
  PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const;  // (0, -9.81, 0) until set
  void set_gravity(Vec3 g);

  // Colliders. Meshes and heightfields are static and cannot be attached to a body.
  ColliderId add_collider(ColliderDesc desc, std::string* error = nullptr);
  bool remove_collider(ColliderId id);
  // A disabled collider leaves the world: rays, bodies, triggers and characters no longer meet it.
  bool set_enabled(ColliderId id, bool enabled);
  bool is_enabled(ColliderId id) const;
  // Moves a standalone collider, or an attached one relative to its body's current pose.
  bool set_pose(ColliderId id, Pose pose);
  std::optional<Pose> pose(ColliderId id) const;
  std::optional<Bounds> world_bounds(ColliderId id) const;

  // Rigid bodies. Removing a body removes the colliders attached to it.
  BodyId add_body(const BodyDesc& desc, std::string* error = nullptr);
  bool remove_body(BodyId id);
  std::optional<Pose> body_pose(BodyId id) const;
  // Dynamic bodies are teleported (velocity kept); kinematic ones move there over the next step.
  bool set_body_pose(BodyId id, Pose pose);
  Vec3 velocity(BodyId id) const;
  bool set_velocity(BodyId id, Vec3 v);  // ignored (false) for kinematic bodies
  Vec3 angular_velocity(BodyId id) const;  // radians per second
  bool set_angular_velocity(BodyId id, Vec3 w);
  bool add_force(BodyId id, Vec3 force, ForceMode mode = ForceMode::force);
  bool add_torque(BodyId id, Vec3 torque, ForceMode mode = ForceMode::force);
  bool wake_up(BodyId id);
  bool is_sleeping(BodyId id) const;
  bool is_kinematic(BodyId id) const;

  // Character controllers: capsules moved by sweeps, never by the simulation. Dynamic
  // bodies collide with them; rays and triggers see them.
  ControllerId add_character(const CharacterDesc& desc, std::string* error = nullptr);
  bool remove_character(ControllerId id);
  // Moves by `motion`, sliding along walls, stepping over ledges up to the step offset and
  // keeping to the ground when walking down. dt (> 0) is the frame time the motion covers
  // and gives velocity(); a disabled controller does not move.
  CollisionFlags move(ControllerId id, Vec3 motion, float dt);
  bool is_grounded(ControllerId id) const;
  Vec3 character_velocity(ControllerId id) const;
  Vec3 character_position(ControllerId id) const;
  bool set_character_position(ControllerId id, Vec3 position);  // teleport, no sweep
  bool set_character_enabled(ControllerId id, bool enabled);
  std::optional<Bounds> character_bounds(ControllerId id) const;

  // One simulation step of exactly dt seconds (any dt > 0). Returns false and does
  // nothing for a dt that is not a positive finite number.
  bool step(float dt);

  // Trigger and collider pairs that began overlapping since the last call, each pair once
  // until it separates (or either side is disabled) and meets again. A step sees the poses
  // at its start, as the previous step and the caller left them.
  std::vector<TriggerEvent> take_trigger_entries();

  // Rays test layers against the mask (bit n = layer n). Triggers are hit only when asked.
  // A ray that starts inside a box, sphere or capsule does not hit that collider: it
  // reports what lies beyond. Lengths beyond 100 km are cut to 100 km; a zero direction,
  // a length of zero or less, or a non-finite input hits nothing.
  std::optional<RayHit> ray_cast(Vec3 origin, Vec3 direction, float max_distance,
                                 uint32_t layer_mask = kAllLayers, bool hit_triggers = false) const;
  // Every hit in the order Bullet reports them, not sorted by distance (a heightfield may
  // report several hits on one ray).
  std::vector<RayHit> ray_cast_all(Vec3 origin, Vec3 direction, float max_distance,
                                   uint32_t layer_mask = kAllLayers, bool hit_triggers = false) const;

  // The underlying Bullet world, for benchmarks that compare against raw Bullet calls.
  btDiscreteDynamicsWorld* bullet_world();

  struct Impl;  // opaque outside the physics module

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
