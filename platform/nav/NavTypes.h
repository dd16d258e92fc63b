#pragma once
// Plain data shared by the navigation mesh, its builder and the crowd.
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/core/Math.h"

namespace tl {

// A solid obstacle. Never walkable, its top included: rocks and crates are to walk around.
struct NavBox {
  Vec3 center;
  Vec3 half_extents;
  Quat rotation;
};

// Static geometry to bake. Borrowed only while the bake runs.
// A triangle faces up when cross(v1 - v0, v2 - v0) points up; only such triangles within
// the slope limit are ground, the rest only block.
struct NavGeometry {
  std::span<const Vec3> vertices;
  std::span<const uint32_t> indices;  // three per triangle
  std::span<const NavBox> boxes;
};

struct NavBuildSettings {
  float cell_size = 0.3f;     // metres, horizontal voxel size
  float cell_height = 0.2f;   // metres
  float agent_radius = 0.5f;
  float agent_height = 2.0f;
  float agent_max_climb = 0.5f;
  float agent_max_slope = 45.0f;  // degrees
  float tile_size = 48.0f;        // metres
  float region_min_size = 8.0f;   // cells: smaller islands are dropped
  float region_merge_size = 20.0f;
  float edge_max_length = 12.0f;        // metres
  float edge_max_error = 1.3f;          // cells
  float detail_sample_distance = 6.0f;  // cells
  float detail_sample_max_error = 1.0f; // cell heights
  // Recast's ledge filter also takes any slope steeper than about atan(climb / 2 cells) for a
  // ledge (35 degrees with these values), overruling agent_max_slope. Cliff edges are eroded
  // by the agent radius anyway, so it is off unless asked for.
  bool filter_ledges = false;
  // Tiles are baked in parallel; the result does not depend on the count.
  // 0: one thread per core but one, so a bake on a worker leaves the game thread a core.
  int threads = 0;
};

enum class NavPathStatus {
  None,      // an end is off the mesh
  Complete,  // reaches the end point
  Partial,   // the end is unreachable: stops at the closest reachable point
};

struct NavPath {
  NavPathStatus status = NavPathStatus::None;
  std::vector<Vec3> corners;  // start and end included, both on the mesh
  float length() const {
    float l = 0;
    for (size_t i = 1; i < corners.size(); ++i) l += distance(corners[i - 1], corners[i]);
    return l;
  }
};

struct NavRaycastHit {
  bool hit = false;  // false also when the start is off the mesh: check `valid`
  bool valid = false;
  float fraction = 1;  // along from..to where the walk stops
  Vec3 point;
  Vec3 normal;  // wall normal in the ground plane
};

struct NavAgentParams {
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;          // metres per second
  float acceleration = 8.0f;   // metres per second squared
  // The agent stops once the remaining path is no longer than this.
  float stopping_distance = 0.0f;
  bool avoid_others = true;
};

struct NavAgentId {
  uint32_t slot = std::numeric_limits<uint32_t>::max();
  uint32_t generation = 0;
  bool valid() const { return slot != std::numeric_limits<uint32_t>::max(); }
  constexpr bool operator==(const NavAgentId&) const = default;
};

enum class NavAgentState {
  Invalid,   // no such agent
  Disabled,  // out of the crowd, keeping its position
  Idle,      // no destination
  Pending,   // path being planned; it already moves along a first guess
  Moving,
  Arrived,   // came within its stopping distance; the move target is cleared
};

}  // namespace tl
