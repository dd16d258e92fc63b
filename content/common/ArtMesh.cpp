/*
 * Collects vertices and triangles in a builder and hands them over as one finished mesh. Single
 * triangles are written with their own corners and a face normal, while boxes, spheres and
 * cylinders come from the engine's generators, are posed and then appended. Two free functions use
 * the same builder for longer work: one extrudes a side profile across x, the other turns a
 * profile about z. Both take care that faces point outward, since the winding decides which side
 * is seen.
 */
#include "content/common/ArtMesh.h"

#include <algorithm>
#include <cmath>

namespace art {

// Alpha is mixed too, and t is not clamped: from 0.2 to 0.6 a t of 0.25 gives 0.3, while a t above
// 1 goes past b.
tl::Color mix(tl::Color a, tl::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

MeshBuilder& MeshBuilder::triangle(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Color col) {
  // Left-handed, clockwise seen from the front: normal = (b - a) x (c - a).
  tl::Vec3 n = tl::cross(b - a, c - a).normalized();
  // The three corners are added anew for each triangle, even where neighbours share a position.
  // That lets each face keep its own normal and so look flat.
  auto base = static_cast<uint32_t>(m_.positions.size());
  for (tl::Vec3 p : {a, b, c}) {
    m_.positions.push_back(p);
    m_.normals.push_back(n);
    m_.colors.push_back(col);
    // Texture coordinates are the position seen from above, so they ignore height.
    m_.uvs.push_back({p.x, p.z});
  }
  m_.indices.insert(m_.indices.end(), {base, base + 1, base + 2});
  return *this;
}

// Corners go clockwise as seen from the front. The split runs from a to c, and each half gets its
// own normal, so a quad that is not flat shows a crease there.
MeshBuilder& MeshBuilder::quad(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Vec3 d, tl::Color col) {
  triangle(a, b, c, col);
  return triangle(a, c, d, col);
}

// The shapes themselves come from the engine's mesh generators; this places them.
MeshBuilder& MeshBuilder::placed(tl::MeshData part, const Pose& pose) {
  // The pose is worked into the mesh here, so it is appended with a default pose and not moved
  // twice.
  tl::MeshData m = tl::meshgen::transformed(std::move(part), tl::Mat4::trs(pose.position, pose.rotation, pose.scale));
  return append(m, {});
}

MeshBuilder& MeshBuilder::box(const Pose& pose, tl::Color c) { return placed(tl::meshgen::box(tl::Vec3::one(), c), pose); }

MeshBuilder& MeshBuilder::sphere(const Pose& pose, tl::Color c, int rings, int segments) {
  // The generator takes segments before rings, the reverse of this method's own order.
  return placed(tl::meshgen::sphere(0.5f, segments, rings, c), pose);
}

MeshBuilder& MeshBuilder::cylinder(const Pose& pose, tl::Color c, int segments, float top_scale) {
  // The profile runs from the bottom edge at -0.5 to the top edge at 0.5. A top_scale of 0 shrinks
  // the top to a point, and the last flag is then off because no top disc is left to close.
  return placed(tl::meshgen::detail::revolve({{0.5f, -0.5f}, {0.5f * top_scale, 0.5f}}, segments, c, true, top_scale > 0), pose);
}

// Attributes that the other mesh lacks are filled in: normals point up, colours are white and
// texture coordinates are zero. The vertex arrays therefore stay equally long. Normals take the
// pose's rotation but not its scale.
MeshBuilder& MeshBuilder::append(const tl::MeshData& other, const Pose& pose) {
  auto base = static_cast<uint32_t>(m_.positions.size());
  for (size_t i = 0; i < other.positions.size(); ++i) {
    m_.positions.push_back(pose.apply(other.positions[i]));
    m_.normals.push_back(i < other.normals.size() ? (pose.rotation * other.normals[i]).normalized() : tl::Vec3::up());
    m_.colors.push_back(i < other.colors.size() ? other.colors[i] : tl::Color::white());
    m_.uvs.push_back(i < other.uvs.size() ? other.uvs[i] : tl::Vec2{});
  }
  // Indices of the other mesh count from its own start. With 24 vertices already here, its index 2
  // becomes 26.
  for (uint32_t i : other.indices) m_.indices.push_back(base + i);
  return *this;
}

namespace {

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise, so
// (0,0), (1,0), (0,1) gives 1.
float cross2(tl::Vec2 o, tl::Vec2 a, tl::Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Ear clipping of a simple counter-clockwise polygon into triangles (index triples).
std::vector<int> triangulate(const std::vector<tl::Vec2>& p) {
  // Holds the corners not yet cut off. A square first loses corner 0 as the triangle 3, 0, 1, and
  // the remaining 1, 2, 3 becomes the last triangle.
  std::vector<int> left(p.size()), out;
  for (size_t i = 0; i < p.size(); ++i) left[i] = static_cast<int>(i);
  int guard = 0;
  while (left.size() > 3 && guard++ < 10000) {
    bool cut = false;
    for (size_t i = 0; i < left.size(); ++i) {
      int a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
      // A corner that bends inward or lies on a straight line is no ear.
      if (cross2(p[static_cast<size_t>(a)], p[static_cast<size_t>(b)], p[static_cast<size_t>(c)]) <= 1e-12f) continue;
      bool empty = true;
      for (int k : left) {
        if (k == a || k == b || k == c) continue;
        tl::Vec2 q = p[static_cast<size_t>(k)];
        // A point on the triangle's edge counts as inside, so an ear that touches another corner
        // is not cut.
        if (cross2(p[static_cast<size_t>(a)], p[static_cast<size_t>(b)], q) >= 0 && cross2(p[static_cast<size_t>(b)], p[static_cast<size_t>(c)], q) >= 0 &&
            cross2(p[static_cast<size_t>(c)], p[static_cast<size_t>(a)], q) >= 0) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      out.insert(out.end(), {a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
      break;
    }
    if (!cut) break;  // not simple after all: what is left stays open rather than wrong
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

}  // namespace

tl::MeshData extrude_profile(const std::vector<tl::Vec2>& yz_in, float half_width, tl::Color col) {
  tl::MeshData m;
  if (yz_in.size() < 3) return m;
  // Work with the profile as (z, y), counter-clockwise.
  std::vector<tl::Vec2> p;
  for (tl::Vec2 v : yz_in) p.push_back({v.y, v.x});
  float area = 0;
  // The sum is twice the signed area; a negative one means clockwise, and the profile is reversed
  // so that either winding can be passed in.
  for (size_t i = 0; i < p.size(); ++i) area += cross2({0, 0}, p[i], p[(i + 1) % p.size()]);
  if (area < 0) std::reverse(p.begin(), p.end());
  auto at = [&](size_t i, float x) { return tl::Vec3{x, p[i].y, p[i].x}; };
  MeshBuilder b;
  size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    // Walking counter-clockwise in (z, y), the outside is to the right: this winding faces out.
    b.quad(at(i, -half_width), at(i, half_width), at(j, half_width), at(j, -half_width), col);
  }
  std::vector<int> tris = triangulate(p);
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    auto a = static_cast<size_t>(tris[t]), c = static_cast<size_t>(tris[t + 1]), d = static_cast<size_t>(tris[t + 2]);
    // The two end faces look in opposite directions, so they use the same triangles with opposite
    // corner order.
    b.triangle(at(a, half_width), at(d, half_width), at(c, half_width), col);
    b.triangle(at(a, -half_width), at(c, -half_width), at(d, -half_width), col);
  }
  MeshPtr built = b.build();
  // build returns a shared read-only mesh, so it is copied to be returned by value.
  m = *built;
  return m;
}

tl::MeshData lathe_z(const std::vector<LatheRing>& profile, int segments, tl::Color col) {
  MeshBuilder b;
  segments = std::max(segments, 3);
  auto at = [&](const LatheRing& r, int s) {
    // The remainder brings the last step back to angle 0, so the seam meets in exactly the same
    // points.
    float a = 2.0f * tl::kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
    return tl::Vec3{r.radius * std::cos(a), r.radius * std::sin(a), r.z};
  };
  // Faces out whatever the profile does: walking back to front, the outside of a segment
  // lies at (-dr, dz) in its (z, r) half-plane.
  auto face = [&](tl::Vec3 p, tl::Vec3 q, tl::Vec3 r, tl::Vec3 out) {
    tl::Vec3 n = tl::cross(q - p, r - p);
    // Where a ring has radius 0, one of the two triangles of a segment collapses to a line and is
    // dropped.
    if (n.sqr_length() < 1e-16f) return;
    if (tl::dot(n, out) < 0) std::swap(q, r);
    b.triangle(p, q, r, col);
  };
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const LatheRing &lo = profile[i], &hi = profile[i + 1];
    float dz = hi.z - lo.z, dr = hi.radius - lo.radius;
    for (int s = 0; s < segments; ++s) {
      // The outward direction is taken at the middle of the segment. With equal radii it is purely
      // radial; where the radius shrinks at the same z it points along +z.
      float a = 2.0f * tl::kPi * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
      tl::Vec3 out{dz * std::cos(a), dz * std::sin(a), -dr};  // radial part dz, along z -dr
      tl::Vec3 p0 = at(lo, s), p1 = at(lo, s + 1), p2 = at(hi, s + 1), p3 = at(hi, s);
      face(p0, p1, p2, out);
      face(p0, p2, p3, out);
    }
  }
  auto cap = [&](const LatheRing& r, float dir) {
    if (r.radius <= 0) return;
    tl::Vec3 c{0, 0, r.z};
    for (int s = 0; s < segments; ++s) face(c, at(r, s), at(r, s + 1), {0, 0, dir});
  };
  // The profile must hold at least one ring, as the first and last are read here.
  cap(profile.front(), -1);
  cap(profile.back(), 1);
  MeshPtr m = b.build();
  return *m;
}

// Moves the collected data out and resets the builder, which can then start on a new mesh.
MeshPtr MeshBuilder::build() {
  auto out = std::make_shared<tl::MeshData>(std::move(m_));
  out->recompute_bounds();
  out->version = 1;
  m_ = {};
  return out;
}

}  // namespace art
