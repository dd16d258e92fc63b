#pragma once
// Tells the window where the ground is closed: over the world x/z rectangle [min, max] the
// object's meshes leave no hole and lie nowhere lower than `lowest`. A view ray from above
// the ground that comes down to that height inside the rectangle has met the ground, so the
// sky is only drawn where a ray can get past it.
#include "platform/core/Object.h"

namespace tl {

class GroundCover : public Component {
  TL_COMPONENT(GroundCover, Component)
 public:
  Vec2 min, max;     // world x, z
  float lowest = 0;  // world y

  // The rectangle and lowest corner of a heightfield mesh (a grid over its x/z bounds with
  // no holes) placed by `world` without turning.
  void cover(const Bounds& mesh_bounds, Vec3 world_offset) {
    const Vec3 lo = mesh_bounds.center - mesh_bounds.extents + world_offset;
    const Vec3 hi = mesh_bounds.center + mesh_bounds.extents + world_offset;
    min = {lo.x, lo.z};
    max = {hi.x, hi.z};
    lowest = lo.y;
  }
};

}  // namespace tl
