// The corridor's corners, pulled through the portals it keeps, against Detour's straight
// path over the same polygons, while an agent walks the corridor, cuts corners and is
// given new targets.
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/NavCorridor.h"
#include "platform/nav/NavMeshBuilder.h"
#include "platform/nav/NavMeshImpl.h"
#include "tests/nav/NavTestGeometry.h"

namespace tl {

struct NavMeshDetour {
  static const dtNavMesh* nav(const NavMesh& m) { return m.impl_->nav.get(); }
  static const dtQueryFilter* filter(const NavMesh& m) { return &m.impl_->filter; }
};

namespace {

using nav_detail::Corridor;
constexpr int kMaxCorners = 4;

float xz_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct CorridorCase {
  const char* name;
  navtest::Soup (*soup)();
  Vec3 from, to;
};
void PrintTo(const CorridorCase& c, std::ostream* os) { *os << c.name; }

// Walls from alternate sides: the way snakes left and right through the gaps.
navtest::Soup zig_zag() {
  navtest::Soup s;
  navtest::add_grid(s, -24, -10, 48, 20, 4, [](float, float) { return 0.0f; });
  for (int i = 0; i < 5; ++i) {
    const float x = -16 + 8.0f * i, side = i % 2 ? 1.0f : -1.0f;
    s.boxes.push_back({{x, 1, side * 3}, {0.4f, 1, 7}, {}});
  }
  return s;
}

// Hills and rocks, over several tiles: portals on tile borders are only part of an edge.
navtest::Soup rocky_hills() { return navtest::big_terrain(90, 2, 60, 11); }

// A wall in the middle and the target behind it: the way turns round its end and comes back.
navtest::Soup hairpin() {
  navtest::Soup s;
  navtest::add_grid(s, -20, -20, 40, 40, 4, [](float x, float z) { return 0.05f * x + 0.03f * z; });
  s.boxes.push_back({{-3, 1, 0}, {17, 2, 0.5f}, {}});
  return s;
}

class NavCorridorCorners : public ::testing::TestWithParam<CorridorCase> {
 protected:
  void SetUp() override {
    NavBakeResult r = NavMeshBuilder::bake(GetParam().soup().geometry());
    ASSERT_TRUE(r.ok()) << r.error;
    mesh = std::make_unique<NavMesh>(std::move(r.mesh));
    query.reset(dtAllocNavMeshQuery());
    ASSERT_TRUE(dtStatusSucceed(query->init(NavMeshDetour::nav(*mesh), 2048)));
    filter = NavMeshDetour::filter(*mesh);
  }

  dtPolyRef nearest(Vec3 p, float* on) const {
    const float half[3] = {2, 20, 2};
    dtPolyRef ref = 0;
    query->findNearestPoly(&p.x, half, filter, &ref, on);
    return ref;
  }

  // Gives `corridor` the way from where it stands to `to`.
  void plan(Corridor& corridor, Vec3 to) const {
    float end[3];
    const dtPolyRef end_ref = nearest(to, end);
    ASSERT_NE(end_ref, 0u);
    dtPolyRef path[Corridor::kCapacity];
    int n = 0;
    query->findPath(corridor.first(), end_ref, corridor.pos(), end, filter, path, &n, Corridor::kCapacity);
    ASSERT_GT(n, 1);
    corridor.set(end, path, n);
  }

  // The corners Detour gives for the corridor, as the corridor reports them: no further than
  // its look-ahead, and none the agent stands on.
  int expected(const Corridor& c, float* verts, unsigned char* flags, dtPolyRef* polys) const {
    const int ahead = std::min(c.count(), Corridor::kCornerLookAhead);
    int n = 0;
    query->findStraightPath(c.pos(), c.target(), c.path(), ahead, verts, flags, polys, &n, kMaxCorners);
    if (ahead < c.count() && n > 0) flags[n - 1] &= static_cast<unsigned char>(~DT_STRAIGHTPATH_END);
    int skip = 0;
    while (skip < n && dtVdist2DSqr(&verts[3 * skip], c.pos()) <= 1e-4f) ++skip;
    std::copy(verts + 3 * skip, verts + 3 * n, verts);
    std::copy(flags + skip, flags + n, flags);
    std::copy(polys + skip, polys + n, polys);
    return n - skip;
  }

  // Walks the corridor towards its corners step by step, cutting corners in sight as the
  // crowd does, and checks the corners at every step. Returns the steps walked.
  int walk_and_compare(Corridor& c, int max_steps, float step) {
    int steps = 0;
    for (; steps < max_steps; ++steps) {
      float got[kMaxCorners * 3], want[kMaxCorners * 3];
      unsigned char got_flags[kMaxCorners], want_flags[kMaxCorners];
      dtPolyRef got_polys[kMaxCorners], want_polys[kMaxCorners];
      const int n_want = expected(c, want, want_flags, want_polys);
      const int n = c.find_corners(got, got_flags, got_polys, kMaxCorners, *query);
      const std::string where = "step " + std::to_string(steps) + " at " + std::to_string(c.pos()[0]) + ", " +
                                std::to_string(c.pos()[2]);
      EXPECT_EQ(n, n_want) << where;
      if (n != n_want) return steps;
      for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(got[3 * k], want[3 * k], 1e-3f) << where << " corner " << k;
        EXPECT_NEAR(got[3 * k + 1], want[3 * k + 1], 1e-3f) << where << " corner " << k;
        EXPECT_NEAR(got[3 * k + 2], want[3 * k + 2], 1e-3f) << where << " corner " << k;
        EXPECT_EQ(got_flags[k], want_flags[k]) << where << " corner " << k;
        EXPECT_EQ(got_polys[k], want_polys[k]) << where << " corner " << k;
      }
      if (::testing::Test::HasFailure() || n == 0) return steps;
      if (n == 1 && (got_flags[0] & DT_STRAIGHTPATH_END) && dtVdist2D(c.pos(), got) < step) return steps;
      if (steps % 3 == 0) c.optimize_visibility(&got[std::min(1, n - 1) * 3], 8, *query, filter);
      float to[3], dir[3];
      dtVsub(dir, got, c.pos());
      dir[1] = 0;
      dtVnormalize(dir);
      dtVmad(to, c.pos(), dir, step);
      if (!c.move_position(to, *query, filter)) return steps;
    }
    return steps;
  }

  std::unique_ptr<NavMesh> mesh;
  std::unique_ptr<dtNavMeshQuery, nav_detail::NavQueryDeleter> query;
  const dtQueryFilter* filter = nullptr;
};

TEST_P(NavCorridorCorners, MatchDetoursStraightPathAlongTheWay) {
  const CorridorCase& k = GetParam();
  float start[3];
  const dtPolyRef start_ref = nearest(k.from, start);
  ASSERT_NE(start_ref, 0u);
  Corridor c;
  c.reset(start_ref, start);
  plan(c, k.to);
  const int steps = walk_and_compare(c, 400, 0.5f);
  ASSERT_FALSE(HasFailure());
  // The walk ended at the target, not on a corner it could not get round.
  EXPECT_LT(steps, 400);
  EXPECT_LT(xz_distance(nav_detail::vec(c.pos()), k.to), 1.0f) << "stopped after " << steps << " steps";
}

// The target nudged as a chaser's is, then half way there the agent is sent back: the
// corners follow the new way at once.
TEST_P(NavCorridorCorners, FollowANewTargetHalfWay) {
  const CorridorCase& k = GetParam();
  float start[3];
  const dtPolyRef start_ref = nearest(k.from, start);
  Corridor c;
  c.reset(start_ref, start);
  plan(c, k.to);
  walk_and_compare(c, 10, 0.5f);
  plan(c, {k.to.x - 0.7f, k.to.y, k.to.z - 0.4f});
  walk_and_compare(c, 20, 0.5f);
  ASSERT_FALSE(HasFailure());
  plan(c, k.from);
  walk_and_compare(c, 400, 0.5f);
  ASSERT_FALSE(HasFailure());
  EXPECT_LT(xz_distance(nav_detail::vec(c.pos()), k.from), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Corridors, NavCorridorCorners,
                         ::testing::Values(CorridorCase{"ZigZag", zig_zag, {-22, 0, -8}, {22, 0, 8}},
                                           CorridorCase{"RockyHills", rocky_hills, {-40, 0, -38}, {38, 0, 40}},
                                           CorridorCase{"Hairpin", hairpin, {-10, 0, -6}, {-10, 0, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tl
