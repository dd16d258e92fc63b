#pragma once
// A baked navigation mesh and the queries on it. Made by NavMeshBuilder or loaded from
// bytes it saved. Queries share one scratch search state: use a mesh from one thread at
// a time (baking happens elsewhere; the finished mesh is handed over whole).
// Heights on the mesh sit up to one cell height above the ground it was baked from.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/nav/NavTypes.h"

namespace tl {

class NavMesh {
 public:
  // How far from a point the mesh is searched when snapping it (half sizes, metres).
  static constexpr Vec3 kDefaultSearchExtents{2.0f, 4.0f, 2.0f};

  NavMesh();  // empty: every query fails
  ~NavMesh();
  NavMesh(NavMesh&&) noexcept;
  NavMesh& operator=(NavMesh&&) noexcept;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  bool empty() const;
  // Hash of the geometry and settings it was baked from (NavMeshBuilder::input_hash).
  uint64_t input_hash() const;
  int tile_count() const;
  int polygon_count() const;

  std::optional<Vec3> nearest_point(Vec3 p, Vec3 half_extents = kDefaultSearchExtents) const;
  // Corners of the shortest path; both ends are snapped to the mesh first.
  NavPath find_path(Vec3 from, Vec3 to, Vec3 half_extents = kDefaultSearchExtents) const;
  // Whether a walk from one point can reach the other (both snapped).
  bool connected(Vec3 a, Vec3 b, Vec3 half_extents = kDefaultSearchExtents) const;
  // A point reachable from `center` and, on the ground plane, at most `radius` from the
  // mesh point nearest to it.
  // `random01` returns numbers in [0, 1); the same sequence gives the same point.
  std::optional<Vec3> random_point_around(Vec3 center, float radius,
                                          const std::function<float()>& random01) const;
  // Walks a straight line along the mesh surface from `from` until a wall stops it.
  NavRaycastHit raycast(Vec3 from, Vec3 to) const;

  // Bytes for a cache file; they hold native-endian data for this build of the game.
  void save(std::vector<uint8_t>& out) const;
  // Checks the bytes fully before use; on failure says why in `error` and returns nothing.
  static std::optional<NavMesh> load(std::span<const uint8_t> data, std::string* error = nullptr);

 private:
  friend class NavMeshBuilder;
  friend class NavCrowd;
  friend struct NavMeshDetour;  // tests that hold our own queries against Detour's
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tl
