#pragma once
// Path-finding agents on the scene's navmesh, baked from its static colliders.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavTypes.h"

namespace tl {

class NavMeshAgent : public Behaviour {
  TL_COMPONENT(NavMeshAgent, Behaviour)
 public:
  NavMeshAgent();
  float speed = 3.5f;
  float angular_speed = 120;
  float acceleration = 8;
  float stopping_distance = 0;
  float radius = 0.5f;
  float height = 2;
  bool update_rotation = true;

  // False when the point cannot be reached from here.
  bool set_destination(Vec3 target);
  Vec3 destination() const { return destination_; }
  Vec3 velocity() const;
  float remaining_distance() const;
  bool has_path() const;
  bool is_stopped() const { return stopped_; }
  void set_stopped(bool s);
  void stop() { set_stopped(true); }
  void resume() { set_stopped(false); }
  void reset_path();
  bool warp(Vec3 p);
  bool is_on_nav_mesh() const;

  void on_created() override;
  void on_enabled() override;
  void on_disabled() override;
  void on_destroyed() override;

  uint64_t agent_id = 0;

 private:
  friend class NavigationSystem;
  Vec3 destination_;
  bool stopped_ = false;
  bool has_destination_ = false;
};

// Static geometry gathered from a scene's colliders (terrain, meshes, boxes).
struct NavSceneGeometry {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<NavBox> boxes;
};
NavSceneGeometry collect_nav_geometry(Scene& s, uint32_t layer_mask = 0xFFFFFFFFu);

// Bakes once per distinct input for the whole run; safe to call from a worker thread.
std::shared_ptr<const NavMesh> bake_navmesh_cached(const NavGeometry& g, std::string* error = nullptr);
std::shared_ptr<const NavMesh> bake_navmesh_cached(const NavSceneGeometry& g, std::string* error = nullptr);

// Bakes the scene's navmesh from every static, enabled, non-trigger collider on the given
// layers (run it again when an environment piece has arrived).
void bake_navmesh(Scene& s, uint32_t layer_mask = 0xFFFFFFFFu);
// Hands the scene a mesh baked elsewhere (a worker thread); agents are placed again.
void set_scene_navmesh(Scene& s, std::shared_ptr<const NavMesh> mesh);
bool navmesh_ready(Scene& s);
// Nearest point on the navmesh within max_distance of p.
bool sample_navmesh_position(Scene& s, Vec3 p, float max_distance, Vec3& out);

}  // namespace tl
