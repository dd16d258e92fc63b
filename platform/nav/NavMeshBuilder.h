#pragma once
// Bakes a tiled navigation mesh from static geometry. A pure function of its inputs, so it
// may run on a worker thread; hand the finished mesh to the game thread afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/nav/NavMesh.h"

namespace tl {

struct NavBakeResult {
  NavMesh mesh;       // empty on failure
  std::string error;  // why it failed; empty on success
  bool from_cache = false;
  bool ok() const { return error.empty(); }
};

class NavMeshBuilder {
 public:
  static NavBakeResult bake(const NavGeometry& geometry, const NavBuildSettings& settings = {});

  // Identifies the inputs of a bake (the thread count aside) for caching.
  static uint64_t input_hash(const NavGeometry& geometry, const NavBuildSettings& settings = {});

  // Uses `cache` when it holds a mesh baked from these very inputs; otherwise bakes and
  // replaces `cache` with the new mesh, which the caller then stores where it likes.
  // A stale or damaged cache only costs a bake.
  static NavBakeResult load_or_bake(const NavGeometry& geometry, const NavBuildSettings& settings,
                                    std::vector<uint8_t>& cache);
};

}  // namespace tl
