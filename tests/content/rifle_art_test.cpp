// The rifles' art: solids from profiles that close, and ten rifles that do not look alike.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "content/common/ArtMesh.h"
#include "content/shooting/RifleTable.h"
#include "content/shooting/ShootingParts.h"

namespace {

using tl::Vec2;
using tl::Vec3;

// Welded by position (the art keeps faces apart for flat shading): every directed edge
// then has its reverse, or the solid has a hole.
bool closed_solid(const tl::MeshData& m) {
  // Positions are rounded to a hundred-thousandth of a unit before they are compared, so corners
  // that differ only by float noise normally get the same id.
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  auto id = [&](Vec3 p) {
    auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5), std::lround(p.z * 1e5));
    // emplace() keeps an entry that is already there, so a known position returns its old id and a
    // new one takes the next number: 0, 1, 2 and so on.
    return ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  };
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t v[3] = {id(m.positions[m.indices[t]]), id(m.positions[m.indices[t + 1]]), id(m.positions[m.indices[t + 2]])};
    for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
  }
  for (auto& [e, n] : edges) {
    if (e.first == e.second) continue;  // a sliver welded shut
    auto back = edges.find({e.second, e.first});
    // The counts must match as well, so an edge shared by four faces passes when two run each way.
    // A face wound the wrong way doubles one direction and fails. A mesh without triangles has no
    // edges and counts as closed.
    if (back == edges.end() || back->second != n) return false;
  }
  return true;
}

// Adds the signed volumes of the tetrahedra between the origin and each triangle. In a closed mesh
// the parts outside the solid cancel, wherever the origin lies; with the faces turned inward the
// same sum comes out negative.
double volume(const tl::MeshData& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    v += tl::dot(m.positions[m.indices[t]], tl::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]])) / 6.0;
  return v;
}

TEST(RifleArt, ProfilesMakeClosedSolidsFacingOut) {
  // An L-shaped (concave) profile in either winding, and a bottle turned on the lathe.
  std::vector<Vec2> ell = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}};
  std::vector<Vec2> reversed(ell.rbegin(), ell.rend());
  for (const auto& profile : {ell, reversed}) {
    // The L is a 1 by 2 upright plus a 2 by 1 foot, area 4. The depth of 0.5 reaches to both
    // sides, which gives the width of 1.
    tl::MeshData m = art::extrude_profile(profile, 0.5f, tl::Color::white());
    EXPECT_TRUE(closed_solid(m));
    EXPECT_NEAR(volume(m), 4.0, 1e-4) << "area 4 times width 1, positive when the faces point out";
  }
  tl::MeshData bottle = art::lathe_z({{0, 0.5f}, {1, 0.5f}, {1.5f, 0.2f}, {2, 0.2f}}, 24, tl::Color::white());
  EXPECT_TRUE(closed_solid(bottle));
  EXPECT_GT(volume(bottle), 0);
  EXPECT_NEAR(bottle.bounds.size().z, 2.0f, 1e-4f) << "the lathe's axis is the rifle's length";
}

TEST(RifleArt, TenRiflesThatDifferInShape) {
  struct Look {
    Vec3 size;
    size_t triangles;
  };
  std::vector<Look> looks;
  for (int r = 0; r < tl::rifle_count(); ++r) {
    tl::shooting_parts::RifleArt a = tl::shooting_parts::rifle_art(r);
    // The null test comes first so that an absent part fails the assertion instead of being
    // dereferenced.
    for (const art::MeshPtr& part : {a.body, a.bolt, a.magazine, a.scope}) ASSERT_TRUE(part && part->triangle_count() > 0) << r;
    EXPECT_TRUE(closed_solid(*a.scope)) << "rifle " << r << " scope";
    looks.push_back({a.body->bounds.size(), a.body->triangle_count() + a.magazine->triangle_count() + a.scope->triangle_count()});
  }
  // Stops the test here if there are fewer rifles, since the loops and the last check index up to
  // looks[9].
  ASSERT_GE(looks.size(), 10u);
  for (size_t i = 0; i < 10; ++i)
    for (size_t j = i + 1; j < 10; ++j) {
      // Two rifles count as alike only if their body sizes differ by less than 0.01 and their
      // triangle totals are equal; a difference in either is enough.
      bool same_size = (looks[i].size - looks[j].size).length() < 0.01f;
      EXPECT_FALSE(same_size && looks[i].triangles == looks[j].triangles) << "rifles " << i << " and " << j << " look alike";
    }
  EXPECT_GT(looks[9].size.z, looks[0].size.z + 0.25f) << "the heavy rifle is much longer than the rimfire";
}

}  // namespace
