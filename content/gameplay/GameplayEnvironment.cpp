// The "Environment" piece: terrain, trees, rocks and the lake, in snow or forest dress.
// The heavy part (heights, meshes, scattering) is prepared off the main thread once per
// dress and reused by every later load.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "effects/ImpactEffects.h"
#include "content/animals/SceneSettings.h"
#include "content/common/ArtMesh.h"
#include "content/common/ArtNoise.h"
#include "content/gameplay/GameplayEnvironment.h"
#include "content/gameplay/GameplayTerrain.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/GroundCover.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "services/Game_Handler.h"

namespace {

using tl::Color;
using tl::Quat;
using tl::Vec3;

struct Dress {
  Color grass, grass_dry, rock, sand, snow_cap, foliage, foliage_dark, bark;
  bool snow;
};

Dress dress_for(bool snow) {
  if (snow)
    return {{0.9f, 0.92f, 0.95f, 1}, {0.8f, 0.83f, 0.88f, 1}, {0.45f, 0.46f, 0.5f, 1}, {0.7f, 0.7f, 0.68f, 1},
            {0.95f, 0.96f, 1, 1},    {0.16f, 0.3f, 0.22f, 1}, {0.1f, 0.2f, 0.15f, 1},  {0.3f, 0.22f, 0.16f, 1}, true};
  return {{0.33f, 0.52f, 0.22f, 1}, {0.5f, 0.55f, 0.27f, 1}, {0.45f, 0.42f, 0.38f, 1}, {0.72f, 0.66f, 0.48f, 1},
          {0.85f, 0.88f, 0.9f, 1},  {0.2f, 0.42f, 0.18f, 1}, {0.13f, 0.3f, 0.14f, 1},  {0.36f, 0.25f, 0.15f, 1}, false};
}

struct Prepared {
  art::Heightmap ground;
  std::vector<art::MeshPtr> ground_tiles;  // each with its coarser copies as far_detail
  art::MeshPtr trees_mesh, rocks_mesh;
  terrain::Scatter scatter;
  bool snow = false;
};

float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Each tree its own shade of green (some yellower, some bluer), lighter toward the tips.
Color tree_tint(const Color& c, const terrain::Prop& t, float lighten) {
  float h = art::hash01(static_cast<int>(t.position.x * 7), static_cast<int>(t.position.z * 7), 41);
  float k = 0.85f + 0.3f * h;
  Color warm{c.r * 1.15f, c.g * 1.02f, c.b * 0.8f, 1}, cool{c.r * 0.85f, c.g * 0.98f, c.b * 1.12f, 1};
  Color base = art::mix(cool, warm, h);
  return {std::min(base.r * k + lighten, 1.0f), std::min(base.g * k + lighten, 1.0f), std::min(base.b * k + lighten * 0.6f, 1.0f), 1};
}

// Smooth noise over space in -1..1, keyed on where a corner lands, so every face that shares
// a corner moves it the same way and the shell stays closed.
float space_noise(Vec3 p, uint32_t seed) {
  return 0.6f * art::value_noise(p.x + p.y * 0.7f, p.z - p.y * 0.4f, seed) +
         0.4f * art::value_noise(p.y * 1.3f + p.z * 0.5f, p.x * 0.8f - p.z * 0.3f, seed + 1);
}

// A closed shell from corners and triangles (index triples): each triangle is turned to face
// away from `inside` on the undisturbed corners, then drawn on the displaced ones, so a dent
// can never flip a face inside out.
void add_shell(art::MeshBuilder& b, const std::vector<Vec3>& plain, const std::vector<Vec3>& moved,
               const std::vector<Color>& colors, const std::vector<std::array<uint32_t, 3>>& tris, Vec3 inside) {
  tl::MeshData m;
  for (auto t : tris) {
    Vec3 a = plain[t[0]], c = plain[t[2]], bb = plain[t[1]];
    if (tl::dot(tl::cross(bb - a, c - a), (a + bb + c) * (1.0f / 3.0f) - inside) < 0) std::swap(t[1], t[2]);
    Vec3 n = tl::cross(moved[t[1]] - moved[t[0]], moved[t[2]] - moved[t[0]]).normalized();
    for (uint32_t i : t) {
      m.indices.push_back(static_cast<uint32_t>(m.positions.size()));
      m.positions.push_back(moved[i]);
      m.normals.push_back(n);
      m.colors.push_back(colors[i]);
      m.uvs.push_back({moved[i].x, moved[i].z});
    }
  }
  b.append(m, {});
}

// A leafy clump: a ball of `segs` around with two staggered rings between the poles, its
// corners pushed in and out by noise so the outline is lumpy rather than a faceted globe.
void add_clump(art::MeshBuilder& b, Vec3 centre, Quat rot, Vec3 radii, int segs, Color c, uint32_t seed) {
  std::vector<Vec3> unit{{0, -0.8f, 0}, {0, 1, 0}};  // a flatter underside, as leaves hang
  for (int ring = 0; ring < 2; ++ring)
    for (int s = 0; s < segs; ++s) {
      float a = (static_cast<float>(s) + 0.5f * static_cast<float>(ring)) * 2 * tl::kPi / static_cast<float>(segs);
      float y = ring ? 0.45f : -0.35f, r = ring ? 0.89f : 0.94f;
      unit.push_back({r * std::cos(a), y, r * std::sin(a)});
    }
  std::vector<std::array<uint32_t, 3>> tris;
  auto lo = [&](int s) { return static_cast<uint32_t>(2 + (s % segs)); };
  auto hi = [&](int s) { return static_cast<uint32_t>(2 + segs + (s % segs)); };
  for (int s = 0; s < segs; ++s) {
    tris.push_back({0, lo(s), lo(s + 1)});
    tris.push_back({1, hi(s), hi(s + 1)});
    tris.push_back({lo(s), lo(s + 1), hi(s)});
    tris.push_back({lo(s + 1), hi(s + 1), hi(s)});
  }
  std::vector<Vec3> plain, moved;
  float bump = 0.38f * (radii.x + radii.z) * 0.5f;
  for (Vec3 u : unit) {
    Vec3 p = centre + rot * tl::scale(u, radii);
    plain.push_back(p);
    moved.push_back(p + (p - centre).normalized() * (bump * space_noise(p * 0.9f, seed)));
  }
  add_shell(b, plain, moved, std::vector<Color>(unit.size(), c), tris, centre);
}

// One pine tier: a skirt of uneven branch tips, the longer ones drooping further, over a
// hollowed underside. `top` colours the apex (snow lying on the tier in winter).
void add_tier(art::MeshBuilder& b, Vec3 base, Quat rot, float radius, float height, int segs, Color c, Color top, float s,
              uint32_t seed) {
  std::vector<Vec3> plain{base + rot * Vec3{0, height, 0}, base + rot * Vec3{0, 0.25f * height, 0}}, moved = plain;
  std::vector<Color> colors{art::mix(c, top, 0.8f), c};
  for (int k = 0; k < segs; ++k) {
    float a = static_cast<float>(k) * 2 * tl::kPi / static_cast<float>(segs);
    Vec3 dir{std::cos(a), 0, std::sin(a)};
    Vec3 p = base + rot * (dir * radius);
    float reach = 0.72f + 0.48f * (space_noise(p * (1.7f / s), seed) * 0.5f + 0.5f);
    plain.push_back(p);
    moved.push_back(base + rot * (dir * (radius * reach) + Vec3{0, -0.5f * height * (reach - 0.6f), 0}));
    colors.push_back(art::mix(c, top, 0.3f * (1.2f - reach)));
  }
  std::vector<std::array<uint32_t, 3>> tris;
  for (int k = 0; k < segs; ++k) {
    auto r0 = static_cast<uint32_t>(2 + k), r1 = static_cast<uint32_t>(2 + (k + 1) % segs);
    tris.push_back({0, r0, r1});
    tris.push_back({1, r1, r0});
  }
  // Outward for the skirt means away from the axis point between apex and underside.
  add_shell(b, plain, moved, colors, tris, base + rot * Vec3{0, 0.5f * height, 0});
}

void add_tree(art::MeshBuilder& b, const terrain::Prop& t, const Dress& d) {
  float s = t.scale;
  Quat yaw = Quat::euler(0, t.yaw, 0);
  auto at = [&](Vec3 local) { return t.position + yaw * (local * s); };
  // A lean of a few degrees and tiers of their own width keep the forest from marching in step.
  float lean = (art::hash01(static_cast<int>(t.position.z * 5), static_cast<int>(t.position.x * 5), 43) - 0.5f) * 6.0f;
  Quat tilt = yaw * Quat::euler(lean, 0, lean * 0.5f);
  auto seed = static_cast<uint32_t>(61 + static_cast<int>(art::hash01(static_cast<int>(t.position.x), static_cast<int>(t.position.z), 67) * 1000));
  if (t.variant == 2 && !d.snow) {
    b.cylinder({at({0, 2, 0}), yaw, Vec3{0.5f, 4, 0.5f} * s}, d.bark, 5);
    // A crown of three overlapping clumps, placed a little differently on every tree.
    float h1 = art::hash01(static_cast<int>(t.position.x * 3), static_cast<int>(t.position.z * 3), 71);
    float h2 = art::hash01(static_cast<int>(t.position.z * 3), static_cast<int>(t.position.x * 3), 73);
    add_clump(b, at({0, 5.0f, 0}), tilt, Vec3{2.0f, 1.6f, 1.9f} * s, 6, tree_tint(d.foliage, t, 0.0f), seed);
    add_clump(b, at({1.3f + 0.6f * h1, 5.9f + 0.6f * h2, 0.6f - 1.2f * h2}), tilt, Vec3{1.35f, 1.15f, 1.3f} * s, 5,
              tree_tint(art::mix(d.foliage, d.grass_dry, 0.3f), t, 0.04f), seed + 7);
    add_clump(b, at({-1.2f - 0.5f * h2, 5.4f + 0.8f * h1, -0.5f + 1.0f * h1}), tilt, Vec3{1.3f, 1.1f, 1.25f} * s, 5,
              tree_tint(art::mix(d.foliage, d.foliage_dark, 0.4f), t, 0.02f), seed + 13);
    return;
  }
  b.cylinder({at({0, 1.5f, 0}), yaw, Vec3{0.45f, 3, 0.45f} * s}, d.bark, 5);
  for (int i = 0; i < 3; ++i) {
    float y = 2.6f + static_cast<float>(i) * 1.9f, r = 3.6f - static_cast<float>(i) * 0.9f;
    float jitter = 0.9f + 0.2f * art::hash01(static_cast<int>(t.position.x * 3) + i, static_cast<int>(t.position.z * 3), 47);
    Color c = tree_tint(i % 2 ? d.foliage_dark : d.foliage, t, 0.025f * static_cast<float>(i));
    // Each tier turned off the one below, so the tips do not line up into ridges.
    Quat tier = tilt * Quat::euler(0, 23.0f * static_cast<float>(i), 0);
    add_tier(b, at({0, y - 0.2f, 0}), tier, 0.5f * r * jitter * s, 2.8f * s, 7, c, d.snow ? d.snow_cap : c, s,
             seed + static_cast<uint32_t>(i));
  }
}

// Foliage darkens toward the trunk and the lower tiers and catches the light at its outer
// tips: a gradient across each face softens the crown without a single extra triangle.
tl::MeshData shade_crown(const tl::MeshData& m, const terrain::Prop& t, const Dress& d) {
  tl::MeshData out = m;
  float height = 9.0f * t.scale, reach = 3.6f * t.scale;
  for (size_t i = 0; i < out.positions.size(); ++i) {
    Color c = out.colors[i];
    if (c == d.bark || c == d.snow_cap) continue;
    Vec3 p = out.positions[i] - t.position;
    float up = std::clamp(p.y / height, 0.0f, 1.0f);
    float out_from_trunk = std::clamp(std::sqrt(p.x * p.x + p.z * p.z) / reach, 0.0f, 1.0f);
    float k = (0.72f + 0.22f * up) * (0.82f + 0.3f * out_from_trunk);
    out.colors[i] = {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
  }
  return out;
}

// A boulder: a squashed ball pushed in and out by noise so no two are alike, lit from above
// by its own colour (moss or snow on top, darker underneath).
void add_rock(art::MeshBuilder& b, const terrain::Prop& r, const Dress& d) {
  tl::MeshData m = tl::meshgen::sphere(0.5f, 5, 3, d.rock);  // as many faces as the plain ball had
  float seed = r.position.x * 0.37f + r.position.z * 0.71f;
  for (size_t i = 0; i < m.positions.size(); ++i) {
    Vec3 p = m.positions[i];
    float n = art::value_noise(p.x * 3.1f + seed, p.z * 3.1f + p.y * 2.3f, 53);
    m.positions[i] = p * (1.0f + 0.22f * n);
  }
  Vec3 size = Vec3{1.6f, 1.0f, 1.3f} * r.scale;
  Quat rot = Quat::euler(0, r.yaw, 0);
  Vec3 at = r.position + Vec3{0, 0.3f * r.scale, 0};
  float shade = 0.85f + 0.3f * art::hash01(static_cast<int>(r.position.x), static_cast<int>(r.position.z), 59);
  Color top = d.snow ? d.snow_cap : art::mix(d.rock, d.grass, 0.45f);
  for (size_t i = 0; i < m.positions.size(); ++i) {
    float up = m.positions[i].y / 0.5f;
    Color c = art::mix(Color{d.rock.r * 0.7f, d.rock.g * 0.7f, d.rock.b * 0.72f, 1}, d.rock, smooth(-0.8f, 0.2f, up));
    c = {c.r * shade, c.g * shade, c.b * shade, 1};
    m.colors[i] = art::mix(c, top, smooth(0.35f, 0.85f, up) * (d.snow ? 0.9f : 0.6f));
  }
  b.placed(std::move(m), {at, rot, size});
}

using terrain::GroundColour;

// The ground cells from (r0, c0), n by n, as one tile drawn `step` cells to a face. Coarse
// copies keep the tile's border at full detail (the border cells are fanned out to every
// border corner), so tiles at any detail meet corner for corner and no crack can open.
art::MeshPtr ground_tile(const art::Heightmap& hm, int r0, int c0, int n, int step, const GroundColour& colour_at,
                         art::MeshPtr coarser, float coarser_from) {
  auto p = [&](int r, int c) { return Vec3{static_cast<float>(c) * hm.cell, hm.at(r, c), static_cast<float>(r) * hm.cell}; };
  art::MeshBuilder b;
  auto face = [&](Vec3 a, Vec3 bb, Vec3 c) {
    Vec3 normal = tl::cross(bb - a, c - a).normalized();
    b.triangle(a, bb, c, colour_at((a + bb + c) / 3 + hm.origin, normal));
  };
  const int r1 = r0 + n, c1 = c0 + n;
  for (int r = r0; r < r1; r += step)
    for (int c = c0; c < c1; c += step) {
      const int rs = r + step, cs = c + step;
      const bool south = r == r0, north = rs == r1, west = c == c0, east = cs == c1;
      if (step == 1 || !(south || north || west || east)) {
        // Split along the (r, c+s)-(r+s, c) diagonal, as the heightfield, navmesh and the
        // full-detail mesh split their cells.
        face(p(r, c), p(rs, c), p(r, cs));
        face(p(r, cs), p(rs, c), p(rs, cs));
        continue;
      }
      // Round the cell, (r,c) -> (r+s,c) -> (r+s,c+s) -> (r,c+s), every border corner on the way.
      std::vector<std::pair<int, int>> ring;
      auto edge = [&](int ra, int ca, int rb, int cb, bool full) {
        int k = full ? step : 1;
        for (int i = 0; i < k; ++i) ring.push_back({ra + (rb - ra) * i / k, ca + (cb - ca) * i / k});
      };
      edge(r, c, rs, c, west);
      edge(rs, c, rs, cs, north);
      edge(rs, cs, r, cs, east);
      edge(r, cs, r, c, south);
      // Fanned from the corner off every border edge, so no fan face is flat.
      std::pair<int, int> apex{south ? rs : r, west ? cs : c};
      size_t at = 0;
      while (ring[at] != apex) ++at;
      for (size_t i = 1; i + 1 < ring.size(); ++i) {
        auto v0 = ring[(at + i) % ring.size()], v1 = ring[(at + i + 1) % ring.size()];
        face(p(apex.first, apex.second), p(v0.first, v0.second), p(v1.first, v1.second));
      }
    }
  tl::MeshData m = *b.build();
  m.far_detail = std::move(coarser);
  m.far_from = coarser_from;
  return std::make_shared<const tl::MeshData>(std::move(m));
}

// Tiles of the ground, and from where (metres through a 60 degree lens) each coarser copy may
// take over: no nearer, and only as far out as its heights stray by under kMaxStrayPixels
// on a 720-line screen, so the meadows go coarse early and the mountains keep their crags.
constexpr int kTileCells = 16;
struct GroundLod {
  int step;
  float from;
};
constexpr GroundLod kGroundLods[] = {{2, 60}, {4, 120}};
constexpr float kMaxStrayPixels = 4.0f;
constexpr float kPixelsPerMetreAt1m = 360.0f / 0.57735f;  // half the lines over tan(30 degrees)

// How far the tile's full-detail heights stray from the surface drawn `step` cells to a face.
float stray(const art::Heightmap& hm, int r0, int c0, int n, int step) {
  float worst = 0;
  for (int r = r0; r < r0 + n; r += step)
    for (int c = c0; c < c0 + n; c += step) {
      float a = hm.at(r, c), bb = hm.at(r + step, c), cc = hm.at(r + step, c + step), d = hm.at(r, c + step);
      for (int i = 0; i <= step; ++i)
        for (int j = 0; j <= step; ++j) {
          float tz = static_cast<float>(i) / static_cast<float>(step), tx = static_cast<float>(j) / static_cast<float>(step);
          float coarse = tx + tz <= 1 ? a + (d - a) * tx + (bb - a) * tz : cc + (bb - cc) * (1 - tx) + (d - cc) * (1 - tz);
          worst = std::max(worst, std::fabs(hm.at(r + i, c + j) - coarse));
        }
    }
  return worst;
}

}  // namespace

std::vector<art::MeshPtr> terrain::ground_tiles(const art::Heightmap& hm, const GroundColour& colour_at) {
  std::vector<art::MeshPtr> out;
  for (int r = 0; r + 1 < hm.rows; r += kTileCells)
    for (int c = 0; c + 1 < hm.cols; c += kTileCells) {
      int n = std::min({kTileCells, hm.rows - 1 - r, hm.cols - 1 - c});
      art::MeshPtr tile;
      float from = 0;
      for (int i = static_cast<int>(std::size(kGroundLods)) - 1; i >= 0; --i) {
        if (n % kGroundLods[i].step) continue;
        tile = ground_tile(hm, r, c, n, kGroundLods[i].step, colour_at, tile, from);
        from = std::max(kGroundLods[i].from, stray(hm, r, c, n, kGroundLods[i].step) * kPixelsPerMetreAt1m / kMaxStrayPixels);
        // A finer copy never takes over further out than a coarser one.
        if (tile->far_detail) from = std::min(from, tile->far_from);
      }
      out.push_back(ground_tile(hm, r, c, n, 1, colour_at, tile, from));
    }
  return out;
}

tl::MeshData terrain::tree_mesh(const Prop& t, bool snow) {
  Dress d = dress_for(snow);
  art::MeshBuilder one;
  add_tree(one, t, d);
  return shade_crown(*one.build(), t, d);
}

namespace {

std::shared_ptr<const Prepared> prepare(bool snow) {
  static std::mutex mu;
  static std::map<bool, std::shared_ptr<const Prepared>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(snow); it != cache.end()) return it->second;
  }
  auto p = std::make_shared<Prepared>();
  p->snow = snow;
  Dress d = dress_for(snow);
  p->ground = terrain::make_ground();
  p->ground_tiles = terrain::ground_tiles(p->ground, [&](Vec3 c, Vec3 n) {
    // Meadow patches, bare dirt where it is steep, rock on the crags, snow on the peaks;
    // every border wanders with the noise so no contour line shows.
    float slope = 1 - n.y;
    float wobble = art::value_noise(c.x / 9, c.z / 9, 3) * 0.5f + 0.5f;
    float patch = art::fbm(c.x / 40, c.z / 40, 5, 3) * 0.5f + 0.5f;
    float edge = art::value_noise(c.x / 6, c.z / 6, 7) * 0.08f;
    Color dirt = art::mix(d.sand, d.rock, 0.55f);
    Color g = art::mix(d.grass, d.grass_dry, wobble * 0.6f);
    g = art::mix(g, Color{d.grass.r * 0.8f, d.grass.g * 0.88f, d.grass.b * 0.8f, 1}, smooth(0.55f, 0.8f, patch) * 0.7f);
    g = art::mix(g, dirt, smooth(0.14f + edge, 0.26f + edge, slope) * (d.snow ? 0.4f : 0.85f));
    g = art::mix(g, d.rock, smooth(0.3f + edge, 0.45f + edge, slope));
    float alpine = smooth(24 + edge * 60, 34 + edge * 60, c.y);
    g = art::mix(g, d.rock, alpine * 0.8f);
    g = art::mix(g, d.snow_cap, smooth(40 + edge * 80, 48 + edge * 80, c.y) * (1 - smooth(0.5f, 0.8f, slope) * 0.6f));
    if (d.snow) g = art::mix(g, d.snow_cap, (1 - smooth(0.3f, 0.55f, slope)) * 0.35f);
    // The shore: sand just above the water, wet and dark right at it.
    g = art::mix(g, d.sand, 1 - smooth(terrain::kWaterLevel + 0.3f, terrain::kWaterLevel + 1.0f + edge * 6, c.y));
    return g;
  });
  p->scatter = terrain::make_scatter();
  art::MeshBuilder trees, rocks;
  for (auto& t : p->scatter.trees) trees.append(terrain::tree_mesh(t, snow), {});
  for (auto& r : p->scatter.rocks) add_rock(rocks, r, d);
  p->trees_mesh = trees.build();
  p->rocks_mesh = rocks.build();
  std::lock_guard<std::mutex> lock(mu);
  return cache.emplace(snow, p).first->second;
}

// Static scenery: rays hit it, and only it feeds the navmesh (hit zones and bodies stay out).
constexpr int kScenery = 8;

tl::MaterialPtr vertex_material(const char* name) { return tl::make_material(name, Color::white()); }

tl::Object& build(tl::Scene& s, std::shared_ptr<void> data) {
  auto p = std::static_pointer_cast<const Prepared>(data);
  if (!p) p = prepare(Game_Handler::Snow);
  tl::Object& env = s.create("Environment");

  tl::Object& ground = s.create("Terrain", &env);
  ground.set_position(p->ground.origin);
  ground.layer = kScenery;
  EnvironmentQualityLinks q;
  // The ground in tiles, each drawn coarser with distance.
  auto ground_material = vertex_material(p->snow ? "SnowGround" : "ForestGround");
  for (const art::MeshPtr& tile : p->ground_tiles) {
    tl::Object& t = s.create("Tile", &ground);
    t.layer = kScenery;
    auto& gr = t.add<tl::MeshRenderer>();
    gr.mesh = tile;
    gr.set_material(ground_material);
    gr.cast_shadows = false;
    q.terrain.push_back(&gr);
  }
  // The tiles close the ground from edge to edge, at any detail: the sky is only drawn
  // where a view ray can pass over it.
  auto& cover = ground.add<tl::GroundCover>();
  const art::Heightmap& hm = p->ground;
  cover.min = {hm.origin.x, hm.origin.z};
  cover.max = {hm.origin.x + hm.width(), hm.origin.z + hm.depth()};
  cover.lowest = hm.origin.y + *std::min_element(hm.heights->begin(), hm.heights->end());
  auto& hf = ground.add<tl::Collider>();
  hf.shape = tl::ColliderShape::Heightfield;
  hf.heights = p->ground.heights;
  hf.rows = p->ground.rows;
  hf.cols = p->ground.cols;
  hf.cell = p->ground.cell;

  tl::Object& trees = s.create("Trees", &env);
  auto& tr = trees.add<tl::MeshRenderer>();
  tr.mesh = p->trees_mesh;
  tr.set_material(vertex_material("Trees"));
  for (size_t i = 0; i < p->scatter.trees.size(); ++i) {
    const auto& t = p->scatter.trees[i];
    tl::Object& c = s.create("Trunk", &trees);
    c.layer = kScenery;
    c.set_position(t.position + Vec3{0, 3 * t.scale, 0});
    tl::add_capsule_collider(c, 0.35f * t.scale, 6 * t.scale);
  }

  tl::Object& rocks = s.create("Rocks", &env);
  auto& rr = rocks.add<tl::MeshRenderer>();
  rr.mesh = p->rocks_mesh;
  rr.set_material(vertex_material("Rocks"));
  for (const auto& r : p->scatter.rocks) {
    tl::Object& c = s.create("Rock", &rocks);
    c.layer = kScenery;
    c.set_position(r.position + Vec3{0, 0.3f * r.scale, 0});
    c.set_rotation(Quat::euler(0, r.yaw, 0));
    tl::add_box_collider(c, Vec3{1.4f, 0.9f, 1.1f} * r.scale);
  }

  q.vegetation = {&tr, &rr};
  q.water_center = {terrain::kLakeCenter.x, terrain::kWaterLevel, terrain::kLakeCenter.y};
  q.water_size = {terrain::kLakeRadius * 2.6f, terrain::kLakeRadius * 2.6f};
  add_environment_quality(s, env, q);
  dress_impact_surfaces(env, p->snow, terrain::kWaterLevel);

  tl::bake_navmesh(s, 1u << kScenery);
  return env;
}

}  // namespace

TL_REGISTER_ASSET("Environment", (tl::AssetBuilder{[] { return std::static_pointer_cast<void>(std::const_pointer_cast<Prepared>(prepare(Game_Handler::Snow))); },
                                                  &build}));
