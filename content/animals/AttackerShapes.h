#pragma once
// Low-poly parts for the animals, birds, boats and water built in this folder: shaped
// primitives with flat normals, shared between copies by their dimensions.
#include <memory>
#include <string>

#include "platform/core/Animation.h"
#include "platform/core/MeshData.h"
#include "platform/core/Render.h"

namespace shapes {

std::shared_ptr<const tl::MeshData> box(tl::Vec3 size);
std::shared_ptr<const tl::MeshData> ellipsoid(tl::Vec3 radii, int segments = 8, int rings = 5);
// Apex on +Y, base centred on the origin.
std::shared_ptr<const tl::MeshData> cone(float radius, float height, int segments = 6);
// A flat grid in XZ centred on the origin, `cells` x `cells`, with UVs over one tile.
std::shared_ptr<const tl::MeshData> grid(tl::Vec2 size, int cells);

// A child holding one mesh part with a material; `pivot` moves the mesh inside the child
// (a leg hangs below its hip joint).
tl::Object& part(tl::Scene& s, tl::Object& parent, std::string name, std::shared_ptr<const tl::MeshData> mesh,
                 const tl::MaterialPtr& material, tl::Vec3 local_position, tl::Quat local_rotation = {},
                 tl::Vec3 pivot = {});

}  // namespace shapes

namespace shapes {

// A four-legged body under `root`, in a child "Model" scaled by `scale`: Body, Head,
// Snout, Ear_L/R, Tail and the legs Leg_FL, Leg_FR, Leg_BL, Leg_BR (hip joints, so the
// clips below swing them).
struct QuadrupedStyle {
  tl::Color fur{0.45f, 0.3f, 0.18f, 1};
  tl::Color dark{0.2f, 0.14f, 0.1f, 1};
  float scale = 1;
  float snout = 1;      // snout length factor (a bear's is short)
  bool round_ears = false;
};
tl::Object& quadruped(tl::Scene& s, tl::Object& root, const QuadrupedStyle& style);

// Clips on the quadruped's joints: "Idle" (loop), "Walk" and "Run" (loops, legs swinging
// `swing` degrees), "Attack" (once, a lunge of the head), "Dead" (lying on its side).
tl::AnimationClipPtr quadruped_clip(const std::string& name);

}  // namespace shapes
