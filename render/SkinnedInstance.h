#pragma once
// A skinned mesh as one frame draws it: the mesh (its far_detail serves from far_from)
// and, for each bone of its skeleton, the matrix from mesh space to the world this frame.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/MeshData.h"

namespace tl {

struct MeshMaterial;

struct SkinnedInstance {
  std::shared_ptr<const MeshData> mesh;
  Mat4 world;                  // the object carrying the mesh: where its bounds are
  std::vector<Mat4> bones;     // skeleton order
  Color color = Color::white();
  bool emissive = false, unlit = false, outline = false;
  int layer = 0;
  float draw_distance = 0;     // 0: the camera's far plane
};

}  // namespace tl
