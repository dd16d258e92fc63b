#pragma once
// Composes the game's flat-shaded, vertex-coloured low-poly art: the engine's shape
// generators placed at poses and appended into one mesh.
#include <memory>
#include <vector>

#include "platform/core/MeshData.h"

namespace art {

using MeshPtr = std::shared_ptr<const tl::MeshData>;

// Where a part goes inside the mesh being built.
struct Pose {
  tl::Vec3 position;
  tl::Quat rotation;
  tl::Vec3 scale = tl::Vec3::one();
  tl::Vec3 apply(tl::Vec3 p) const { return position + rotation * tl::scale(p, scale); }
};

class MeshBuilder {
 public:
  // Unit shapes (box of size 1, sphere and cylinder of radius 0.5 and height 1) placed by `pose`.
  MeshBuilder& box(const Pose& pose, tl::Color c);
  MeshBuilder& sphere(const Pose& pose, tl::Color c, int rings = 4, int segments = 6);
  MeshBuilder& cylinder(const Pose& pose, tl::Color c, int segments = 6, float top_scale = 1);
  MeshBuilder& cone(const Pose& pose, tl::Color c, int segments = 6) { return cylinder(pose, c, segments, 0); }
  MeshBuilder& quad(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Vec3 d, tl::Color col);
  MeshBuilder& triangle(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Color col);
  MeshBuilder& append(const tl::MeshData& other, const Pose& pose);

  // Any mesh (the engine's generators included) at a pose.
  MeshBuilder& placed(tl::MeshData part, const Pose& pose);

  bool empty() const { return m_.indices.empty(); }
  size_t triangle_count() const { return m_.indices.size() / 3; }
  MeshPtr build();

 private:
  tl::MeshData m_;
};

// Mixes two colours (t = 0 gives a).
tl::Color mix(tl::Color a, tl::Color b, float t);

// A side profile (y up, z forward; any simple polygon, either winding) extruded across x
// from -half_width to +half_width: stocks, receivers, magazines. Closed.
tl::MeshData extrude_profile(const std::vector<tl::Vec2>& yz, float half_width, tl::Color c);

// A profile of (z, radius) pairs, back to front, turned about the z axis: barrels, scopes,
// bolts. Ends with a radius above 0 are capped, so the solid is closed.
struct LatheRing {
  float z, radius;
};
tl::MeshData lathe_z(const std::vector<LatheRing>& profile, int segments, tl::Color c);

}  // namespace art
