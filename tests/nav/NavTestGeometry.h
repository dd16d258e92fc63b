#pragma once
// Procedural geometry for the navigation tests and benchmarks.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/nav/NavTypes.h"

namespace tl::navtest {

struct Soup {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  std::vector<NavBox> boxes;
  NavGeometry geometry() const { return {vertices, indices, boxes}; }
};

using HeightFn = std::function<float(float x, float z)>;

// Up-facing grid of quads over [x0, x0 + size_x] x [z0, z0 + size_z].
inline void add_grid(Soup& s, float x0, float z0, float size_x, float size_z, float spacing, const HeightFn& height) {
  const int nx = std::max(1, static_cast<int>(std::lround(size_x / spacing)));
  const int nz = std::max(1, static_cast<int>(std::lround(size_z / spacing)));
  const auto base = static_cast<uint32_t>(s.vertices.size());
  for (int iz = 0; iz <= nz; ++iz)
    for (int ix = 0; ix <= nx; ++ix) {
      const float x = x0 + size_x * ix / nx, z = z0 + size_z * iz / nz;
      s.vertices.push_back({x, height(x, z), z});
    }
  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix) {
      const uint32_t a = base + iz * (nx + 1) + ix, b = a + (nx + 1), c = a + 1, d = b + 1;
      s.indices.insert(s.indices.end(), {a, b, c, c, b, d});
    }
}

// Up-facing quad through four corners given in order around it (z-min edge first).
inline void add_quad(Soup& s, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  // a=(x0,z0) b=(x1,z0) c=(x1,z1) d=(x0,z1)
  const auto base = static_cast<uint32_t>(s.vertices.size());
  s.vertices.insert(s.vertices.end(), {a, b, c, d});
  s.indices.insert(s.indices.end(), {base, base + 3, base + 1, base + 1, base + 3, base + 2});
}

inline float gentle_hills(float x, float z) {
  return 3.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 1.5f * std::sin(x * 0.13f + 1.0f) * std::sin(z * 0.11f);
}

inline float rolling_terrain(float x, float z) {
  return 6.0f * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
         2.5f * std::sin(x * 0.07f + 0.5f) * std::sin(z * 0.06f + 1.3f) +
         0.6f * std::sin(x * 0.31f) * std::cos(z * 0.27f);
}

// Small deterministic generator, so every run places the same obstacles.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  float next01() {
    s_ = s_ * 1664525u + 1013904223u;
    return static_cast<float>(s_ >> 8) / 16777216.0f;
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next01(); }

 private:
  uint32_t s_;
};

// A square of rolling terrain centred on the origin with box obstacles sunk into it.
inline Soup big_terrain(float size, float spacing, int boxes, uint32_t seed = 7) {
  Soup s;
  add_grid(s, -size / 2, -size / 2, size, size, spacing, rolling_terrain);
  Lcg rng(seed);
  for (int i = 0; i < boxes; ++i) {
    const float x = rng.range(-size / 2 + 5, size / 2 - 5), z = rng.range(-size / 2 + 5, size / 2 - 5);
    const Vec3 half{rng.range(0.5f, 3.0f), rng.range(0.5f, 2.0f), rng.range(0.5f, 3.0f)};
    const float yaw = rng.range(0.0f, 180.0f);
    s.boxes.push_back({{x, rolling_terrain(x, z) + half.y - 0.3f, z}, half, Quat::angle_axis(yaw, Vec3::up())});
  }
  return s;
}

}  // namespace tl::navtest
