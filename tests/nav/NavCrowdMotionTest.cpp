// How agents move as a crowd: long paths, collisions, staying on the mesh, ids that keep
// pointing at their agents while the crowd rearranges itself.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshBuilder.h"
#include "tests/nav/NavTestGeometry.h"

namespace tl {
namespace {

constexpr float kDt = 0.02f;

std::shared_ptr<const NavMesh> bake(const navtest::Soup& s) {
  NavBakeResult r = NavMeshBuilder::bake(s.geometry());
  EXPECT_TRUE(r.ok()) << r.error;
  return std::make_shared<const NavMesh>(std::move(r.mesh));
}

float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A 160 m strip set with rows of pillars: the way from one end to the other crosses far
// more polygons than an agent holds of its path at once.
struct PillarField {
  static constexpr float kLength = 160;
  navtest::Soup soup;
  std::vector<Vec3> pillars;
  std::shared_ptr<const NavMesh> mesh;
  PillarField() {
    navtest::add_grid(soup, -kLength / 2, -8, kLength, 16, 4, [](float, float) { return 0.0f; });
    for (float x = -kLength / 2 + 4; x <= kLength / 2 - 4; x += 2.5f)
      for (float z = -6; z <= 6.01f; z += 3) {
        pillars.push_back({x, 0, z});
        soup.boxes.push_back({{x, 1, z}, {0.3f, 1, 0.3f}, {}});
      }
    mesh = bake(soup);
  }
  bool inside_a_pillar(Vec3 p) const {
    for (Vec3 q : pillars)
      if (std::fabs(p.x - q.x) < 0.3f && std::fabs(p.z - q.z) < 0.3f) return true;
    return false;
  }
};

const PillarField& pillar_field() {
  static const PillarField f;
  return f;
}

TEST(NavCrowdLongPath, IsWalkedToItsEndPastWhatTheAgentHoldsAtOnce) {
  const PillarField& field = pillar_field();
  NavCrowd crowd(field.mesh);
  NavAgentParams fast;
  fast.speed = 8;
  fast.acceleration = 20;
  const float end = PillarField::kLength / 2 - 1;
  const NavAgentId id = crowd.add_agent({-end, 0, 0}, fast);
  ASSERT_TRUE(id.valid()) << crowd.last_error();
  ASSERT_TRUE(crowd.set_destination(id, {end, 0, 0})) << crowd.last_error();
  const Vec3 goal = crowd.destination(id);
  ASSERT_LT(flat_distance(goal, {end, 0, 0}), 0.1f);

  bool arrived = false;
  float furthest = -end;
  for (int i = 0; i < static_cast<int>(60 / kDt) && !arrived; ++i) {
    crowd.update(kDt);
    const Vec3 p = crowd.position(id);
    ASSERT_FALSE(field.inside_a_pillar(p)) << "at " << p.x << "," << p.z;
    furthest = std::max(furthest, p.x);
    arrived = crowd.state(id) == NavAgentState::Arrived;
  }
  ASSERT_TRUE(arrived) << "got no further than x = " << furthest;
  EXPECT_LT(distance(crowd.position(id), goal), 0.03f);
}

// Flat 40 m square with a wall across the middle.
struct WalledSquare {
  navtest::Soup soup;
  std::shared_ptr<const NavMesh> mesh;
  WalledSquare() {
    navtest::add_grid(soup, -20, -20, 40, 40, 4, [](float, float) { return 0.0f; });
    soup.boxes.push_back({{0, 1, 0}, {1, 1, 5}, {}});
    mesh = bake(soup);
  }
};

const WalledSquare& walled_square() {
  static const WalledSquare w;
  return w;
}

// Every pair at least `apart` from each other, and no agent jumping further than it can
// walk and be pushed in one step (which a mixed-up id would show as).
struct CrowdWatch {
  const NavCrowd& crowd;
  const std::vector<NavAgentId>& ids;
  float apart;
  float longest_step;
  std::vector<Vec3> last;
  float closest = 1e9f;
  float longest = 0;
  void step() {
    std::vector<Vec3> now;
    for (NavAgentId id : ids) now.push_back(crowd.position(id));
    for (size_t a = 0; a < now.size(); ++a) {
      for (size_t b = a + 1; b < now.size(); ++b) closest = std::min(closest, flat_distance(now[a], now[b]));
      if (!last.empty()) longest = std::max(longest, distance(now[a], last[a]));
    }
    last = std::move(now);
  }
  void check() const {
    EXPECT_GT(closest, apart);
    EXPECT_LT(longest, longest_step);
  }
};

struct CrossingCase {
  const char* name;
  bool avoid_others;
  int per_side;
};

class NavCrowdCrossing : public ::testing::TestWithParam<CrossingCase> {};

// Two files of agents walk head-on through each other to swap sides. Without avoidance
// only the collisions keep them apart.
TEST_P(NavCrowdCrossing, AgentsNeverPassThroughEachOther) {
  const CrossingCase& c = GetParam();
  NavCrowd crowd(walled_square().mesh);
  NavAgentParams params;
  params.avoid_others = c.avoid_others;
  std::vector<NavAgentId> ids;
  std::vector<Vec3> goals;
  for (int side = 0; side < 2; ++side)
    for (int k = 0; k < c.per_side; ++k) {
      const float z = -17 + 1.5f * static_cast<float>(k), x = side == 0 ? -16.0f : 16.0f;
      ids.push_back(crowd.add_agent({x, 0, z}, params));
      ASSERT_TRUE(ids.back().valid()) << crowd.last_error();
      goals.push_back({-x, 0, z});
    }
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(crowd.set_destination(ids[i], goals[i])) << crowd.last_error();

  // Radii of 0.5: touching at 1 m, with a little give for the push-back of one step.
  CrowdWatch watch{crowd, ids, 0.8f, params.speed * kDt + 0.3f, {}};
  for (int i = 0; i < static_cast<int>(30 / kDt); ++i) {
    crowd.update(kDt);
    watch.step();
  }
  watch.check();
  if (c.avoid_others)
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(crowd.state(ids[i]), NavAgentState::Arrived) << i;
      EXPECT_LT(flat_distance(crowd.position(ids[i]), goals[i]), 0.05f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NavCrowdCrossing,
                         ::testing::Values(CrossingCase{"Avoiding", true, 6}, CrossingCase{"OnlyColliding", false, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pack converges on a point hard by the wall's end: those behind push the front ones
// against the wall and the edge of the mesh, which must still hold them.
TEST(NavCrowdPack, PushedAgentsStayOnTheMesh) {
  const WalledSquare& square = walled_square();
  NavCrowd crowd(square.mesh);
  NavAgentParams dog;
  dog.stopping_distance = 1;
  dog.speed = 5;
  std::vector<NavAgentId> ids;
  navtest::Lcg rng(5);
  for (int i = 0; i < 24; ++i) {
    ids.push_back(crowd.add_agent({rng.range(-18, -6), 0, rng.range(-18, 18)}, dog));
    ASSERT_TRUE(ids.back().valid()) << crowd.last_error();
  }
  const Vec3 meet{-1.6f, 0, 5.6f};  // just off the wall's corner
  CrowdWatch watch{crowd, ids, 0.8f, dog.speed * kDt + 0.3f, {}};
  for (int i = 0; i < static_cast<int>(20 / kDt); ++i) {
    for (NavAgentId id : ids) {
      if (crowd.state(id) == NavAgentState::Arrived) continue;
      ASSERT_TRUE(crowd.set_destination(id, meet)) << crowd.last_error();
    }
    crowd.update(kDt);
    watch.step();
    for (NavAgentId id : ids) {
      const Vec3 p = crowd.position(id);
      const auto on = square.mesh->nearest_point(p, {0.05f, 1, 0.05f});
      ASSERT_TRUE(on) << "off the mesh at " << p.x << "," << p.z << " after " << i << " steps";
      ASSERT_LT(flat_distance(*on, p), 1e-3f) << p.x << "," << p.z;
      // The wall, eroded by the radius, less a little slack.
      ASSERT_FALSE(std::fabs(p.x) < 1.2f && std::fabs(p.z) < 5.2f) << "in the wall at " << p.x << "," << p.z;
    }
  }
  watch.check();
  int near = 0;
  for (NavAgentId id : ids) near += distance(crowd.position(id), meet) < 6;
  EXPECT_GT(near, 12);  // the pack did get there
}

}  // namespace
}  // namespace tl
