#pragma once
// Colliders, rigid bodies, the character controller and ray queries, as components of
// scene objects. One physics world per scene, stepped by the frame loop's physics step.
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace tl {

class Rigidbody;
class PhysicsSystem;
struct MeshData;

// Every layer but "Ignore Raycast" (2).
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Heightfield };

class Collider : public Behaviour {
  TL_COMPONENT(Collider, Behaviour)
 public:
  Collider();
  ColliderShape shape = ColliderShape::Box;
  Vec3 center;
  Vec3 size = Vec3::one();  // box
  float radius = 0.5f;      // sphere, capsule
  float height = 2;         // capsule, along local Y
  bool is_trigger = false;
  std::shared_ptr<const MeshData> mesh;  // mesh collider (static)
  // Heightfield: rows x cols heights, cell spacing; the object's origin is the grid corner.
  std::shared_ptr<const std::vector<float>> heights;
  int rows = 0, cols = 0;
  float cell = 1;

  Bounds bounds() const;
  Rigidbody* attached_rigidbody() const;

  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;
  void on_destroyed() override;

  // Engine side.
  uint64_t world_id = 0;
};

Collider& add_box_collider(Object& o, Vec3 size, Vec3 center = {}, bool trigger = false);
Collider& add_sphere_collider(Object& o, float radius, Vec3 center = {}, bool trigger = false);
Collider& add_capsule_collider(Object& o, float radius, float height, Vec3 center = {}, bool trigger = false);
Collider& add_mesh_collider(Object& o, std::shared_ptr<const MeshData> mesh);

class Rigidbody : public Behaviour {
  TL_COMPONENT(Rigidbody, Behaviour)
 public:
  Rigidbody();
  float mass = 1;
  float drag = 0;
  float angular_drag = 0.05f;
  bool use_gravity = true;
  bool is_kinematic = false;
  bool freeze_rotation = false;
  bool continuous = false;  // sweep fast bodies so they do not pass through thin colliders

  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 v);
  void add_force(Vec3 f, ForceMode mode = ForceMode::Force);
  void add_torque(Vec3 t, ForceMode mode = ForceMode::Force);
  void add_relative_force(Vec3 f, ForceMode mode = ForceMode::Force) { add_force(object().rotation() * f, mode); }
  void set_kinematic(bool k);
  void wake_up();
  // Moves the body; a kinematic one sweeps to it in the next step.
  void move_position(Vec3 p);

  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;
  void on_destroyed() override;

  uint64_t world_id = 0;
  // Until the body exists in the world, requests wait here.
  Vec3 pending_velocity, pending_angular;
};

// A capsule moved by sweeps; to triggers and rays it is a collider like any other.
class CharacterController : public Collider {
  TL_COMPONENT(CharacterController, Collider)
 public:
  CharacterController();
  float step_offset = 0.3f;
  float slope_limit = 45;

  CollisionFlags move(Vec3 motion);
  bool is_grounded() const { return grounded_; }
  Vec3 velocity() const { return velocity_; }

  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;
  void on_destroyed() override;

 private:
  friend class PhysicsSystem;
  bool grounded_ = false;
  Vec3 velocity_;
};

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const { return collider ? collider->attached_rigidbody() : nullptr; }
  Object& transform() const { return collider->object(); }
};

// Queries against the scene's world. Triggers are hit unless the scene says otherwise.
namespace physics {
std::optional<RaycastHit> raycast(Scene& s, Vec3 origin, Vec3 direction,
                                  float max_distance = std::numeric_limits<float>::infinity(),
                                  uint32_t layer_mask = kDefaultRaycastLayers);
// Every hit in the order the physics engine reports them (not sorted by distance).
std::vector<RaycastHit> raycast_all(Scene& s, Vec3 origin, Vec3 direction,
                                    float max_distance = std::numeric_limits<float>::infinity(),
                                    uint32_t layer_mask = kDefaultRaycastLayers);
Vec3 gravity(Scene& s);
void set_gravity(Scene& s, Vec3 g);
void set_queries_hit_triggers(Scene& s, bool hit);
}  // namespace physics

}  // namespace tl
