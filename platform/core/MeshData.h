#pragma once
// Triangle meshes with per-vertex colour: the game's flat-shaded low-poly art.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace tl {

struct MeshData {
  std::vector<Vec3> positions, normals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  Bounds bounds;
  uint64_t version = 0;

  void recompute_bounds() {
    if (positions.empty()) {
      bounds = {};
      return;
    }
    Vec3 lo = positions[0], hi = positions[0];
    for (auto& p : positions) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  }
};

}  // namespace tl
