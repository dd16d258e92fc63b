/*
 * Computes the height of the hunting ground from noise and the level table, and places trees and
 * rocks on it. shaped_height gives the uncut land, and raw_height then lowers it along each
 * level's corridors. make_ground and ground_height both read raw_height on the same grid, so
 * things placed with on_ground meet the built surface. make_scatter takes its props' heights from
 * on_ground and asks keep_clear to leave corridors and spawns open.
 */
#include "content/gameplay/GameplayTerrain.h"

#include <algorithm>
#include <cmath>

#include "content/common/ArtNoise.h"
#include "content/tables/LevelTable.h"

namespace terrain {

namespace {

// The edges may be given in falling order: smoothstep(16, 9, d) is 0 at 16, 0.5 at 12.5 and 1 from
// 9 inward.
float smoothstep(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Hills, mountains and the lake, before the lines of fire are cut.
float shaped_height(float x, float z) {
  float h = 2.5f * art::fbm(x / 70, z / 70, 7, 4) + 0.8f * art::fbm(x / 18, z / 18, 11, 2);
  float r = std::sqrt(x * x + z * z);
  if (r > 215) {
    float m = r - 215;
    h += std::min(70.0f, m * m * 0.03f + m * 0.3f) * (0.8f + 0.4f * art::value_noise(x / 30, z / 30, 5));
  }
  float d = (tl::Vec2{x, z} - kLakeCenter).length();
  // Blends toward a bed at -6 rather than subtracting, so the noise doesn't change the final
  // depth: nothing moves 50 m from the centre, 40 m is halfway, and within 30 m the bed is flat.
  if (d < kLakeRadius + 4) h += (-6.0f - h) * smoothstep(kLakeRadius + 4, kLakeRadius - 16, d);
  return h;
}

float seg_param(tl::Vec2 p, tl::Vec2 a, tl::Vec2 b, float* dist) {
  tl::Vec2 ab = b - a, ap = p - a;
  float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0;
  *dist = (p - (a + ab * t)).length();
  return t;
}

// From each level's spawn to each of its animals, the ground never rises above the
// straight line between the two ends' ground, so a hill never hides a target.
struct Corridor {
  tl::Vec2 a, b;
  float ha, hb;
};

const std::vector<Corridor>& corridors() {
  static const std::vector<Corridor> list = [] {
    std::vector<Corridor> v;
    for (const LevelRow& row : level_table()) {
      // The end heights come from shaped_height because raw_height calls corridors() and would
      // re-enter this static's initialisation, which is undefined behaviour.
      auto add = [&](tl::Vec2 to) { v.push_back({row.player, to, shaped_height(row.player.x, row.player.y), shaped_height(to.x, to.y)}); };
      for (const Bearing& b : row.target_spawns) add(bearing_point(row, b));
      if (row.second != AnimalKind::Count) add(bearing_point(row, row.second_at));
      add(bearing_point(row, row.cut_animal));
    }
    return v;
  }();
  return list;
}

float raw_height(float x, float z) {
  float h = shaped_height(x, z);
  tl::Vec2 p{x, z};
  for (const Corridor& c : corridors()) {
    float d;
    float t = seg_param(p, c.a, c.b, &d);
    if (d >= 16) continue;
    // The cap lies 0.3 m under the line: ends at 4 and 2 give 2.7 halfway along. Ground already
    // below it is left alone, so a cut never fills a hollow.
    float cap = c.ha + (c.hb - c.ha) * t - 0.3f;
    if (h > cap) h += (cap - h) * smoothstep(16, 9, d);
  }
  return h;
}

float sample(int row, int col) {
  return raw_height(-kHalfSize + static_cast<float>(col) * kCell, -kHalfSize + static_cast<float>(row) * kCell);
}

float seg_distance(tl::Vec2 p, tl::Vec2 a, tl::Vec2 b) {
  float d;
  seg_param(p, a, b, &d);
  return d;
}

}  // namespace

float ground_height(float x, float z) {
  // Stopping just short of 128 keeps c + 1 and r + 1 within the last sample; points off the map
  // get the height at its edge.
  float fx = std::clamp((x + kHalfSize) / kCell, 0.0f, static_cast<float>(kSamples - 1) - 1e-3f);
  float fz = std::clamp((z + kHalfSize) / kCell, 0.0f, static_cast<float>(kSamples - 1) - 1e-3f);
  int c = static_cast<int>(fx), r = static_cast<int>(fz);
  float tx = fx - static_cast<float>(c), tz = fz - static_cast<float>(r);
  float a = sample(r, c), bb = sample(r + 1, c), cc = sample(r + 1, c + 1), d = sample(r, c + 1);
  // Same split as the mesh, the heightfield and the navmesh.
  if (tx + tz <= 1) return a + (d - a) * tx + (bb - a) * tz;
  return cc + (bb - cc) * (1 - tx) + (d - cc) * (1 - tz);
}

tl::Vec3 on_ground(tl::Vec2 xz, float lift) { return {xz.x, ground_height(xz.x, xz.y) + lift, xz.y}; }

art::Heightmap make_ground() {
  return art::make_heightmap(kSamples, kSamples, kCell, {-kHalfSize, 0, -kHalfSize}, [](float x, float z) { return raw_height(x, z); });
}

bool keep_clear(tl::Vec2 p, float margin) {
  for (const LevelRow& row : level_table()) {
    auto near_line = [&](tl::Vec2 to) { return seg_distance(p, row.player, to) < margin; };
    // With make_scatter's margin of 7 this clears 13 m around the player's spawn, against 7 m
    // beside a line.
    if ((p - row.player).length() < margin + 6) return true;
    for (const Bearing& b : row.target_spawns)
      if (near_line(bearing_point(row, b))) return true;
    if (row.second != AnimalKind::Count && near_line(bearing_point(row, row.second_at))) return true;
    if (near_line(bearing_point(row, row.cut_animal))) return true;
  }
  return false;
}

Scatter make_scatter() {
  Scatter out;
  const float step = 14;
  int i = 0;
  for (float z = -236; z <= 236; z += step)
    for (float x = -236; x <= 236; x += step, ++i) {
      int ix = static_cast<int>(x), iz = static_cast<int>(z);
      // Each grid point shifts by up to 5.6 m per axis, hashed from its unshifted coordinates, so
      // the layout repeats on every load.
      tl::Vec2 p{x + (art::hash01(ix, iz, 21) - 0.5f) * step * 0.8f, z + (art::hash01(ix, iz, 22) - 0.5f) * step * 0.8f};
      float r = p.length();
      if (r > 240) continue;
      if ((p - kLakeCenter).length() < kLakeRadius + 5) continue;
      float density = art::fbm(p.x / 90, p.y / 90, 31, 3) * 0.5f + 0.5f;
      float roll = art::hash01(ix, iz, 23);
      if (keep_clear(p, 7)) continue;
      tl::Vec3 at = on_ground(p, -0.2f);
      // One roll picks the prop: at density 0.5 a roll under 0.375 grows a tree, one above 0.93
      // sets a rock, and those between leave the spot bare.
      if (roll < density * 0.75f) {
        out.trees.push_back({at, art::hash01(ix, iz, 24) * 360, 0.75f + art::hash01(ix, iz, 25) * 0.6f,
                             static_cast<int>(art::hash01(ix, iz, 26) * 3) % 3});
      } else if (roll > 0.93f) {
        out.rocks.push_back({at, art::hash01(ix, iz, 27) * 360, 0.6f + art::hash01(ix, iz, 28) * 1.6f, 0});
      }
    }
  return out;
}

}  // namespace terrain
