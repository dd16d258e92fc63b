/*
 * Matches the vegetation to the quality level by swapping meshes or switching renderers off. The
 * frame callbacks pass the engine's level to Apply, which records the original meshes before it
 * replaces any. When a level below full density is first applied, plants_of groups triangles into
 * pieces by shared positions and pieces into plants by nearby centres, both with the union-find in
 * Sets. The grouping and the thinned meshes stay in each renderer's slot, so returning to a level
 * reuses them.
 */
#include "services/VegetationLod.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

TL_DESCRIBE(VegetationLod) {
  t.field("renderers", &VegetationLod::renderers).field("applied_level", &VegetationLod::applied_level).op("Apply", &VegetationLod::Apply);
}

namespace {

// Union-find over 0..n-1. A join hangs the larger root under the smaller, so a group's root is its
// lowest member whatever the order of the joins. find shortens the paths it walks.
struct Sets {
  std::vector<int> up;
  explicit Sets(size_t n) : up(n) { std::iota(up.begin(), up.end(), 0); }
  int find(int a) {
    while (up[static_cast<size_t>(a)] != a) a = up[static_cast<size_t>(a)] = up[static_cast<size_t>(up[static_cast<size_t>(a)])];
    return a;
  }
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a != b) up[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
  }
};

// Packs x into the upper half and z into the lower. The mask keeps a negative z's sign bits out of
// x's half: z = -1 becomes 0xFFFFFFFF.
int64_t cell_key(int64_t x, int64_t z) { return (x << 32) ^ (z & 0xFFFFFFFF); }

}  // namespace

bool VegetationLod::keeps(int index, float share) {
  if (share >= 1) return true;
  // Golden-ratio steps spread any share evenly along the list, whatever its length.
  const double f = std::fmod(static_cast<double>(index) * 0.6180339887498949, 1.0);
  // At share 0.4, indices 0, 2 and 5 stay (0, 0.236, 0.090) while 1, 3 and 4 go (0.618, 0.854,
  // 0.472). The fraction depends on the index alone, so whatever stays at 0.4 also stays at 0.7.
  return f < share;
}

std::vector<std::vector<uint32_t>> VegetationLod::plants_of(const tl::MeshData& m) {
  const size_t tris = m.indices.size() / 3;
  std::vector<std::vector<uint32_t>> out;
  if (tris == 0) return out;
  // Flat-shaded art repeats a vertex per face, so triangles touch by position, not index.
  Sets pieces(tris);
  std::unordered_map<int64_t, int> seen;
  seen.reserve(tris * 2);
  for (size_t t = 0; t < tris; ++t)
    for (int k = 0; k < 3; ++k) {
      const uint32_t vi = m.indices[t * 3 + static_cast<size_t>(k)];
      if (vi >= m.positions.size()) continue;
      const tl::Vec3 p = m.positions[vi];
      // Rounds to thousandths, so corners that differ by float noise usually still match: 1.2341
      // and 1.2344 both give 1234.
      const auto q = [](float v) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * 1000.0)); };
      const int64_t key = (q(p.x) * 73856093) ^ (q(p.y) * 19349663) ^ (q(p.z) * 83492791);
      // The first triangle at a position stays in the map and later ones join it, so chains of
      // touching triangles collapse into one piece.
      auto [it, fresh] = seen.emplace(key, static_cast<int>(t));
      if (!fresh) pieces.join(static_cast<int>(t), it->second);
    }
  // Centre of each piece on the ground plane.
  std::unordered_map<int, std::pair<tl::Vec3, tl::Vec3>> box;  // piece -> min, max
  // Needs the joins above to be finished: only then does find give a piece's final root, under
  // which its box is collected.
  for (size_t t = 0; t < tris; ++t) {
    const int r = pieces.find(static_cast<int>(t));
    for (int k = 0; k < 3; ++k) {
      const uint32_t vi = m.indices[t * 3 + static_cast<size_t>(k)];
      if (vi >= m.positions.size()) continue;
      const tl::Vec3 p = m.positions[vi];
      auto [it, fresh] = box.emplace(r, std::pair{p, p});
      if (!fresh) {
        auto& [lo, hi] = it->second;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    }
  }
  // Pieces whose centres stand within half a metre make one plant.
  std::vector<int> roots;
  std::unordered_map<int, int> slot;
  for (auto& [r, b] : box) {
    slot[r] = static_cast<int>(roots.size());
    roots.push_back(r);
  }
  // An unordered map has no dependable order. Sorting numbers the pieces by their lowest triangle,
  // so the same mesh gives the same plants in the same order.
  std::sort(roots.begin(), roots.end());
  for (size_t i = 0; i < roots.size(); ++i) slot[roots[i]] = static_cast<int>(i);
  std::vector<tl::Vec2> centre(roots.size());
  std::unordered_map<int64_t, std::vector<int>> grid;
  constexpr float kNear = 0.5f;
  for (size_t i = 0; i < roots.size(); ++i) {
    const auto& [lo, hi] = box[roots[i]];
    // The Vec2's y holds the ground plane's z.
    centre[i] = {(lo.x + hi.x) * 0.5f, (lo.z + hi.z) * 0.5f};
    grid[cell_key(static_cast<int64_t>(std::floor(centre[i].x / kNear)), static_cast<int64_t>(std::floor(centre[i].y / kNear)))]
        .push_back(static_cast<int>(i));
  }
  Sets plants(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) {
    const int64_t cx = static_cast<int64_t>(std::floor(centre[i].x / kNear)), cz = static_cast<int64_t>(std::floor(centre[i].y / kNear));
    // Cells are kNear wide, so a centre within reach is at most one cell away: x = 0.9 is in cell
    // 1, x = 1.3 in cell 2. Joins chain, so centres at 0, 0.4 and 0.8 make one plant although its
    // ends are 0.8 apart.
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dz = -1; dz <= 1; ++dz) {
        auto it = grid.find(cell_key(cx + dx, cz + dz));
        if (it == grid.end()) continue;
        for (int j : it->second)
          if ((centre[i] - centre[static_cast<size_t>(j)]).length() <= kNear) plants.join(static_cast<int>(i), j);
      }
  }
  std::unordered_map<int, size_t> plant_of;
  for (size_t i = 0; i < roots.size(); ++i) {
    const int p = plants.find(static_cast<int>(i));
    if (plant_of.emplace(p, out.size()).second) out.emplace_back();
  }
  for (size_t t = 0; t < tris; ++t) {
    const int piece = slot[pieces.find(static_cast<int>(t))];
    out[plant_of[plants.find(piece)]].push_back(static_cast<uint32_t>(t));
  }
  // In order of x, so the golden-ratio choice spreads over the ground.
  std::vector<float> x(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // A plant is placed by the piece that owns its lowest triangle, not by the middle of all its
    // pieces.
    const int piece = slot[pieces.find(static_cast<int>(out[i].front()))];
    x[i] = centre[static_cast<size_t>(piece)].x;
  }
  std::vector<size_t> order(out.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so plants with equal x keep their order and keeps() picks the same ones again.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
  std::vector<std::vector<uint32_t>> sorted;
  sorted.reserve(out.size());
  for (size_t i : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

VegetationLod::MeshPtr VegetationLod::thinned(const tl::MeshData& m, float share) { return thinned(m, plants_of(m), share); }

VegetationLod::MeshPtr VegetationLod::thinned(const tl::MeshData& m, const std::vector<std::vector<uint32_t>>& plants,
                                             float share) {
  // The vertices are all kept and the triangle list alone is rebuilt, so the old index values
  // still point at the right vertices.
  auto copy = std::make_shared<tl::MeshData>(m);
  copy->indices.clear();
  for (size_t i = 0; i < plants.size(); ++i) {
    if (!keeps(static_cast<int>(i), share)) continue;
    for (uint32_t t : plants[i])
      for (int k = 0; k < 3; ++k) copy->indices.push_back(m.indices[t * 3 + static_cast<size_t>(k)]);
  }
  copy->version = m.version + 1;
  return copy;
}

// Must run before Apply changes any mesh. A filled slot is left alone, so a thinned mesh is not
// taken for the original on a later call. Slots match renderers by index.
void VegetationLod::remember_originals() {
  slots_.resize(renderers.size());
  for (size_t i = 0; i < renderers.size(); ++i)
    if (!slots_[i].original && renderers[i]) slots_[i].original = renderers[i]->mesh;
}

void VegetationLod::Apply(int level) {
  level = std::clamp(level, 0, 2);
  remember_originals();
  const auto li = static_cast<size_t>(level);
  const float share = density[li];
  for (size_t i = 0; i < renderers.size(); ++i) {
    tl::MeshRenderer* r = renderers[i].get();
    if (!r) continue;
    Slot& s = slots_[i];
    r->draw_distance = draw_distance[li];
    // Full density needs no grouping. If no lower level came first, plants stays null and the else
    // branch shows the original mesh, enabled.
    if (s.original && share < 1 && !s.plants)
      s.plants = std::make_shared<const std::vector<std::vector<uint32_t>>>(plants_of(*s.original));
    // A mesh of several plants is thinned; a single plant is switched as a whole.
    if (s.plants && s.plants->size() > 1) {
      if (!s.by_level[li]) s.by_level[li] = share >= 1 ? s.original : thinned(*s.original, *s.plants, share);
      r->mesh = s.by_level[li];
      r->set_enabled(true);
    } else {
      if (s.original) r->mesh = s.original;
      r->set_enabled(keeps(static_cast<int>(i), share));
    }
  }
  applied_level = level;
}

void VegetationLod::on_first_frame() { Apply(engine().quality.level); }

void VegetationLod::on_frame() {
  // Compares the clamped level because applied_level holds a clamped one; a raw level of 5 would
  // otherwise differ from 2 and reapply on every frame.
  if (std::clamp(engine().quality.level, 0, 2) != applied_level) Apply(engine().quality.level);
}
