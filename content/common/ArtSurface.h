#pragma once
// Smooth skinned bodies grown around bones. A body is a set of soft shapes (tapered
// capsules and ellipsoids), each owned by a bone, blended into one implicit surface and
// meshed once with surface nets; thin parts (antlers, ears, shins) are closed tubes swept
// along a path. Every vertex gets a smooth normal, up to four bone weights that fall off
// with distance from the shapes each bone owns, and a colour from the caller.
#include <functional>
#include <vector>

#include "platform/core/MeshData.h"

namespace art {

// What part of the animal a shape is: the colour patterns read it.
enum class BodyPart : uint8_t { Body, Neck, Head, Muzzle, Ear, Leg, Foot, Tail, Horn, Hump, Mane, Eye, Plate };

struct SoftShape {
  enum Kind : uint8_t { Capsule, Ellipsoid } kind = Capsule;
  tl::Vec3 a, b;         // capsule ends; an ellipsoid's centre is `a`
  float ra = 0, rb = 0;  // capsule radii at a and b
  tl::Vec3 radii;        // ellipsoid semi-axes, in its own frame
  tl::Quat rotation;     // ellipsoid frame
  float blend = 0.05f;   // how far it melts into what it touches (metres)
  int bone = 0;
  BodyPart part = BodyPart::Body;
};

// A closed tube through `points`, each ring an ellipse of (width, height) radii whose
// height axis leans toward `up`. Rings weigh on `bones[i]` (index per point).
struct Tube {
  std::vector<tl::Vec3> points;
  std::vector<float> width, height;
  std::vector<int> bones;
  tl::Vec3 up{0, 1, 0};
  int sides = 8;
  BodyPart part = BodyPart::Leg;
  bool flat_end = false;  // the last ring closes flat (a sole on the ground) instead of rounded
};

// Where a colour is asked for: rest-pose position, normal, the part and its bone, and how
// far along the shape the point lies (0 at a capsule's or tube's start, 1 at its end).
struct SurfacePoint {
  tl::Vec3 position, normal;
  BodyPart part;
  int bone;
  float along;
};
using SurfaceColor = std::function<tl::Color(const SurfacePoint&)>;

struct SurfaceBuild {
  std::vector<SoftShape> shapes;
  std::vector<Tube> tubes;
  int bone_count = 1;
  int triangle_budget = 4000;   // shapes and tubes together
  float min_cell = 0.004f;      // never finer than this (metres)
};

// One mesh with positions, smooth normals, colours, bone indices and weights (no skeleton
// attached: the caller names the bones). Stays within the budget by coarsening its grid.
tl::MeshData build_surface(const SurfaceBuild& build, const SurfaceColor& color);

// Signed distance of the blended shapes at p (negative inside), for tests and colour rules.
float surface_field(const std::vector<SoftShape>& shapes, tl::Vec3 p);

}  // namespace art
