#pragma once
// Triangle meshes with per-vertex colour: the game's flat-shaded low-poly art.
// Winding: cross(b - a, c - a) of every triangle points out of the surface; the window
// culls the other side. Whoever edits a mesh in place bumps `version` so the window
// uploads it again.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tl {

// The bones a skinned mesh bends with, named by their path below the parent of the object
// carrying the mesh ("Hips/Spine/Chest"), with each bone's rest pose in mesh space.
struct MeshSkeleton {
  std::vector<std::string> bone_paths;
  std::vector<Mat4> inverse_bind;  // mesh space to the bone's own space at rest
};

struct MeshData {
  std::vector<Vec3> positions, normals;
  std::vector<Color> colors;
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  Bounds bounds;
  uint64_t version = 0;

  // Skinned meshes: up to four bones per vertex (indexes into the skeleton), weights
  // summing to 1. A mesh drawn without its bones shows its rest pose.
  std::vector<std::array<uint8_t, 4>> bone_indices;
  std::vector<std::array<float, 4>> bone_weights;
  std::shared_ptr<const MeshSkeleton> skeleton;
  // A coarser copy for distant views (as seen through a 60 degree lens) and where it starts.
  std::shared_ptr<const MeshData> far_detail;
  float far_from = 0;

  bool skinned() const {
    return skeleton && !positions.empty() && bone_indices.size() == positions.size() && bone_weights.size() == positions.size();
  }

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
  size_t triangle_count() const { return indices.size() / 3; }
};

// Procedural builders. Every shape is centred on the origin with Y up; each face gets its
// own vertices so normals and colours stay flat.
namespace meshgen {

namespace detail {
inline void add_tri(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Color col, Vec2 ua = {}, Vec2 ub = {}, Vec2 uc = {}) {
  Vec3 n = cross(b - a, c - a).normalized();
  auto base = static_cast<uint32_t>(m.positions.size());
  for (Vec3 p : {a, b, c}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(col);
  }
  m.uvs.push_back(ua);
  m.uvs.push_back(ub);
  m.uvs.push_back(uc);
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}
// Keeps the triangle facing away from `inside` (valid for the convex shapes below).
inline void add_tri_outward(MeshData& m, Vec3 inside, Vec3 a, Vec3 b, Vec3 c, Color col, Vec2 ua, Vec2 ub, Vec2 uc) {
  Vec3 n = cross(b - a, c - a);
  if (n.sqr_length() < 1e-14f) return;  // degenerate at a pole
  if (dot(n, (a + b + c) * (1.0f / 3.0f) - inside) < 0) add_tri(m, a, c, b, col, ua, uc, ub);
  else add_tri(m, a, b, c, col, ua, ub, uc);
}
struct Ring {
  float radius, y;
};
// Revolves a profile (bottom to top) about the Y axis, optionally closing the ends.
inline MeshData revolve(const std::vector<Ring>& rings, int segments, Color col, bool cap_bottom, bool cap_top) {
  MeshData m;
  segments = std::max(segments, 3);
  float y0 = rings.front().y, y1 = rings.back().y;
  float hy = y1 - y0 > 1e-6f ? y1 - y0 : 1.0f;
  auto at = [&](const Ring& r, int s) {
    float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    return Vec3{r.radius * std::cos(a), r.y, r.radius * std::sin(a)};
  };
  auto uv = [&](const Ring& r, int s) { return Vec2{static_cast<float>(s) / static_cast<float>(segments), (r.y - y0) / hy}; };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const Ring &lo = rings[i], &hi = rings[i + 1];
    Vec3 inside{0, (lo.y + hi.y) * 0.5f, 0};
    for (int s = 0; s < segments; ++s) {
      Vec3 a = at(lo, s), b = at(lo, s + 1), c = at(hi, s + 1), d = at(hi, s);
      add_tri_outward(m, inside, a, b, c, col, uv(lo, s), uv(lo, s + 1), uv(hi, s + 1));
      add_tri_outward(m, inside, a, c, d, col, uv(lo, s), uv(hi, s + 1), uv(hi, s));
    }
  }
  auto cap = [&](const Ring& r, float dir) {
    if (r.radius <= 1e-6f) return;
    Vec3 centre{0, r.y, 0}, inside{0, r.y - dir, 0};
    for (int s = 0; s < segments; ++s) {
      Vec3 a = at(r, s), b = at(r, s + 1);
      auto pu = [&](Vec3 p) { return Vec2{0.5f + p.x / (2 * r.radius), 0.5f + p.z / (2 * r.radius)}; };
      add_tri_outward(m, inside, centre, a, b, col, {0.5f, 0.5f}, pu(a), pu(b));
    }
  };
  if (cap_bottom) cap(rings.front(), -1.0f);
  if (cap_top) cap(rings.back(), 1.0f);
  m.recompute_bounds();
  return m;
}
}  // namespace detail

inline MeshData box(Vec3 size, Color col = Color::white()) {
  MeshData m;
  Vec3 h = size * 0.5f;
  // Each face: normal n, axes u and v with cross(u, v) == n.
  struct Face {
    Vec3 n, u, v;
  };
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  for (const Face& f : faces) {
    Vec3 c = scale(f.n, h), u = scale(f.u, h), v = scale(f.v, h);
    Vec3 p0 = c - u - v, p1 = c + u - v, p2 = c + u + v, p3 = c - u + v;
    detail::add_tri(m, p0, p1, p2, col, {0, 0}, {1, 0}, {1, 1});
    detail::add_tri(m, p0, p2, p3, col, {0, 0}, {1, 1}, {0, 1});
  }
  m.recompute_bounds();
  return m;
}

inline MeshData sphere(float radius, int segments = 8, int rings = 6, Color col = Color::white()) {
  rings = std::max(rings, 2);
  std::vector<detail::Ring> prof;
  for (int i = 0; i <= rings; ++i) {
    float phi = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
    prof.push_back({i == 0 || i == rings ? 0.0f : radius * std::cos(phi), radius * std::sin(phi)});
  }
  return detail::revolve(prof, segments, col, false, false);
}

inline MeshData cylinder(float radius, float height, int segments = 8, Color col = Color::white()) {
  return detail::revolve({{radius, -height / 2}, {radius, height / 2}}, segments, col, true, true);
}

inline MeshData cone(float radius, float height, int segments = 8, Color col = Color::white()) {
  return detail::revolve({{radius, -height / 2}, {0, height / 2}}, segments, col, true, false);
}

// `height` is the whole length, caps included, as a capsule collider measures it.
inline MeshData capsule(float radius, float height, int segments = 8, int cap_rings = 3, Color col = Color::white()) {
  cap_rings = std::max(cap_rings, 1);
  float half = std::max(height / 2 - radius, 0.0f);
  std::vector<detail::Ring> prof;
  for (int i = 0; i <= cap_rings; ++i) {
    float phi = -kPi / 2 + kPi / 2 * static_cast<float>(i) / static_cast<float>(cap_rings);
    prof.push_back({i == 0 ? 0.0f : radius * std::cos(phi), -half + radius * std::sin(phi)});
  }
  for (int i = 0; i <= cap_rings; ++i) {
    float phi = kPi / 2 * static_cast<float>(i) / static_cast<float>(cap_rings);
    prof.push_back({i == cap_rings ? 0.0f : radius * std::cos(phi), half + radius * std::sin(phi)});
  }
  return detail::revolve(prof, segments, col, false, false);
}

using HeightFn = std::function<float(float x, float z)>;
using ColorFn = std::function<Color(Vec3 position, Vec3 normal)>;

// A terrain-style grid in the XZ plane over [x0, x0 + size_x] x [z0, z0 + size_z], vertices
// shared (the window shades each triangle flat anyway). UVs are world metres divided by `uv_tile`.
// `skirt` > 0 hangs a wall of that depth under each edge, hiding the cracks where tiles of
// different detail meet.
inline MeshData grid_region(float x0, float z0, float size_x, float size_z, int cells_x, int cells_z, const HeightFn& height = {},
                            const ColorFn& color = {}, float uv_tile = 1.0f, float skirt = 0) {
  MeshData m;
  cells_x = std::max(cells_x, 1);
  cells_z = std::max(cells_z, 1);
  float dx = size_x / static_cast<float>(cells_x), dz = size_z / static_cast<float>(cells_z);
  auto h = [&](float x, float z) { return height ? height(x, z) : 0.0f; };
  if (uv_tile <= 0) uv_tile = 1.0f;
  m.positions.reserve(static_cast<size_t>((cells_x + 1) * (cells_z + 1)));
  for (int j = 0; j <= cells_z; ++j)
    for (int i = 0; i <= cells_x; ++i) {
      float x = x0 + dx * static_cast<float>(i), z = z0 + dz * static_cast<float>(j);
      Vec3 p{x, h(x, z), z};
      Vec3 n = Vec3{h(x - dx, z) - h(x + dx, z), 2 * std::min(dx, dz), h(x, z - dz) - h(x, z + dz)}.normalized();
      m.positions.push_back(p);
      m.normals.push_back(n);
      m.colors.push_back(color ? color(p, n) : Color::white());
      m.uvs.push_back({x / uv_tile, z / uv_tile});
    }
  auto idx = [&](int i, int j) { return static_cast<uint32_t>(j * (cells_x + 1) + i); };
  m.indices.reserve(static_cast<size_t>(cells_x * cells_z * 6));
  for (int j = 0; j < cells_z; ++j)
    for (int i = 0; i < cells_x; ++i) {
      uint32_t a = idx(i, j), b = idx(i + 1, j), c = idx(i + 1, j + 1), d = idx(i, j + 1);
      m.indices.insert(m.indices.end(), {a, d, c, a, c, b});  // upward cross products
    }
  if (skirt > 0) {
    auto edge = [&](int i0, int j0, int di, int dj, int steps, Vec3 out) {
      for (int k = 0; k < steps; ++k) {
        uint32_t e0 = idx(i0 + di * k, j0 + dj * k), e1 = idx(i0 + di * (k + 1), j0 + dj * (k + 1));
        auto base = static_cast<uint32_t>(m.positions.size());
        for (uint32_t e : {e0, e1}) {
          m.positions.push_back(m.positions[e] - Vec3{0, skirt, 0});
          m.normals.push_back(out);
          m.colors.push_back(m.colors[e]);
          m.uvs.push_back(m.uvs[e]);
        }
        uint32_t b0 = base, b1 = base + 1;
        if (dot(cross(m.positions[e1] - m.positions[e0], m.positions[b0] - m.positions[e0]), out) >= 0)
          m.indices.insert(m.indices.end(), {e0, e1, b0, e1, b1, b0});
        else
          m.indices.insert(m.indices.end(), {e0, b0, e1, e1, b0, b1});
      }
    };
    edge(0, 0, 1, 0, cells_x, {0, 0, -1});
    edge(0, cells_z, 1, 0, cells_x, {0, 0, 1});
    edge(0, 0, 0, 1, cells_z, {-1, 0, 0});
    edge(cells_x, 0, 0, 1, cells_z, {1, 0, 0});
  }
  m.recompute_bounds();
  return m;
}

// The same grid, centred on the origin.
inline MeshData grid(float size_x, float size_z, int cells_x, int cells_z, const HeightFn& height = {},
                     const ColorFn& color = {}, float uv_tile = 1.0f) {
  return grid_region(-size_x / 2, -size_z / 2, size_x, size_z, cells_x, cells_z, height, color, uv_tile);
}

// The centred grid cut into tiles_x * tiles_z meshes that meet seamlessly, so the window can
// skip the tiles out of view. `cells_*` count the whole grid and are rounded to whole tiles.
inline std::vector<MeshData> grid_tiles(float size_x, float size_z, int cells_x, int cells_z, int tiles_x, int tiles_z,
                                        const HeightFn& height = {}, const ColorFn& color = {}, float uv_tile = 1.0f,
                                        float skirt = 0) {
  tiles_x = std::max(tiles_x, 1);
  tiles_z = std::max(tiles_z, 1);
  int cx = std::max(cells_x / tiles_x, 1), cz = std::max(cells_z / tiles_z, 1);
  float tx = size_x / static_cast<float>(tiles_x), tz = size_z / static_cast<float>(tiles_z);
  std::vector<MeshData> out;
  for (int j = 0; j < tiles_z; ++j)
    for (int i = 0; i < tiles_x; ++i)
      out.push_back(grid_region(-size_x / 2 + tx * static_cast<float>(i), -size_z / 2 + tz * static_cast<float>(j), tx, tz, cx, cz,
                                height, color, uv_tile, skirt));
  return out;
}

inline MeshData& merge_into(MeshData& dst, const MeshData& src) {
  auto base = static_cast<uint32_t>(dst.positions.size());
  size_t n = src.positions.size();
  dst.positions.insert(dst.positions.end(), src.positions.begin(), src.positions.end());
  // Missing attributes are filled so the arrays stay parallel.
  auto fill = [n](auto& d, const auto& s, size_t before, auto def) {
    d.resize(before, def);
    if (s.size() == n) d.insert(d.end(), s.begin(), s.end());
    else d.resize(before + n, def);
  };
  fill(dst.normals, src.normals, base, Vec3{0, 1, 0});
  fill(dst.colors, src.colors, base, Color::white());
  fill(dst.uvs, src.uvs, base, Vec2{});
  for (uint32_t i : src.indices) dst.indices.push_back(base + i);
  dst.recompute_bounds();
  ++dst.version;
  return dst;
}

inline MeshData merge(const std::vector<MeshData>& parts) {
  MeshData m;
  for (auto& p : parts) merge_into(m, p);
  m.version = 0;
  return m;
}

// Applies a transform; normals follow the inverse transpose so non-uniform scale keeps them
// perpendicular, and a mirroring transform flips the winding so the outside stays outside.
inline MeshData transformed(MeshData m, const Mat4& t) {
  for (auto& p : m.positions) p = t.transform_point(p);
  float a = t.at(0, 0), b = t.at(0, 1), c = t.at(0, 2);
  float d = t.at(1, 0), e = t.at(1, 1), f = t.at(1, 2);
  float g = t.at(2, 0), h = t.at(2, 1), i = t.at(2, 2);
  // Cofactor matrix == det * inverse transpose.
  float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
  float c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
  float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
  float det = a * c00 + b * c01 + c * c02;
  float sgn = det < 0 ? -1.0f : 1.0f;
  for (auto& n : m.normals)
    n = Vec3{c00 * n.x + c01 * n.y + c02 * n.z, c10 * n.x + c11 * n.y + c12 * n.z, c20 * n.x + c21 * n.y + c22 * n.z}.normalized() * sgn;
  if (det < 0)
    for (size_t k = 0; k + 2 < m.indices.size(); k += 3) std::swap(m.indices[k + 1], m.indices[k + 2]);
  m.recompute_bounds();
  ++m.version;
  return m;
}

inline MeshData placed(MeshData m, Vec3 position, Quat rotation = {}, Vec3 scale_by = Vec3::one()) {
  return transformed(std::move(m), Mat4::trs(position, rotation, scale_by));
}

inline MeshData recolored(MeshData m, Color col) {
  m.colors.assign(m.positions.size(), col);
  ++m.version;
  return m;
}

}  // namespace meshgen
}  // namespace tl
