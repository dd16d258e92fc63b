#pragma once
// Agents walking a navigation mesh: paths, steering and mutual avoidance, with a stopping
// distance on top. Game-thread only. Meant to sit under a path-finding-agent component that
// owns one agent and copies its position to its object each frame.
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace tl {

struct NavCrowdSettings {
  int max_agents = 128;
  float max_agent_radius = 1.5f;
  // How far placements and destinations are searched for the mesh (half sizes, metres).
  Vec3 search_extents = NavMesh::kDefaultSearchExtents;
};

class NavCrowd {
 public:
  explicit NavCrowd(std::shared_ptr<const NavMesh> mesh, const NavCrowdSettings& settings = {});
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // False when the mesh was empty or the settings refused; every call then fails.
  bool ok() const;
  // Why the most recent failing call failed.
  const std::string& last_error() const;
  const NavMesh* mesh() const;

  // Placed at the nearest mesh point. An invalid id when off the mesh, full or bad params.
  NavAgentId add_agent(Vec3 position, const NavAgentParams& params);
  void remove_agent(NavAgentId id);
  bool contains(NavAgentId id) const;
  int agent_count() const;

  // The target is snapped to the mesh. False, leaving any current move as it was, when the
  // target is off the mesh, cannot be reached from where the agent is, or the agent is
  // disabled. A target already within the stopping distance in plain sight counts as
  // reached at once: the agent does not move.
  bool set_destination(NavAgentId id, Vec3 target);
  // Drops the destination and halts on the spot.
  void stop(NavAgentId id);
  bool set_speed(NavAgentId id, float speed);
  bool set_stopping_distance(NavAgentId id, float distance);
  bool set_params(NavAgentId id, const NavAgentParams& params);
  NavAgentParams params(NavAgentId id) const;
  // Disabled agents leave the crowd (others no longer avoid them), drop their destination
  // and keep their position. Enabling puts them back at the nearest mesh point; false, and
  // still disabled, when there is none.
  bool set_enabled(NavAgentId id, bool enabled);
  bool enabled(NavAgentId id) const;
  // Moves the agent at once and drops its destination. While disabled, only the kept
  // position changes.
  bool warp(NavAgentId id, Vec3 position);

  NavAgentState state(NavAgentId id) const;
  Vec3 position(NavAgentId id) const;
  Vec3 velocity(NavAgentId id) const;
  Vec3 destination(NavAgentId id) const;  // snapped; meaningful while it has one
  // Along the path; a lower bound while the path is still being planned or extends past
  // what is known of it. Kept after arrival; 0 without a destination.
  float remaining_distance(NavAgentId id) const;
  bool has_path(NavAgentId id) const;      // Pending or Moving
  bool path_pending(NavAgentId id) const;  // Pending

  void update(float dt);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
