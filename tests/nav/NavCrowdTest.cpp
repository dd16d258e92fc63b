/*
 * Drives simulated agents over a small baked navmesh in fixed time steps and checks where they end
 * up, how fast they move and which calls are refused. The fixture bakes a mesh once per suite, and
 * each test puts its own crowd on it, so no agent state passes between tests. The usual course is
 * to add an agent, give it a destination, update until it arrives, then compare its position with
 * the destination the crowd reports. That reported point is already snapped to the mesh, so it can
 * differ from the one asked for.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshBuilder.h"
#include "tests/nav/NavTestGeometry.h"

namespace tl {
namespace {

// 50 steps a second. At the 3.5 m/s seen in SpeedChangesTakeHold an agent covers 0.07 m per step,
// which sets how far past a stopping distance it may land.
constexpr float kDt = 0.02f;

// Flat 40 m square with a wall across the middle and a platform nobody can climb onto.
class NavCrowdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    navtest::Soup s;
    navtest::add_grid(s, -20, -20, 40, 40, 4, [](float, float) { return 0.0f; });
    // Given as centre and half extents, so the wall covers x -1 to 1 and z -5 to 5 and stands 2 m
    // high. inside_wall repeats these numbers and has to change with them.
    s.boxes.push_back({{0, 1, 0}, {1, 1, 5}, {}});
    // The platform floats 5 m up with no ramp, so it gets mesh of its own that is not joined to
    // the ground.
    navtest::add_quad(s, {12, 5, 12}, {18, 5, 12}, {18, 5, 18}, {12, 5, 18});
    NavBakeResult r = NavMeshBuilder::bake(s.geometry());
    ASSERT_TRUE(r.ok()) << r.error;
    // Held through a plain pointer so that TearDownTestSuite decides when the mesh is released,
    // not static destruction at exit.
    mesh_ = new std::shared_ptr<const NavMesh>(std::make_shared<NavMesh>(std::move(r.mesh)));
  }
  static void TearDownTestSuite() { delete mesh_; }

  // Mesh heights sit up to a cell height above the ground, so ends are compared on the ground plane.
  static float flat_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
  // Height is ignored and the edges do not count as inside. A margin of 0.1 widens the test to |x|
  // < 1.1 and |z| < 5.1.
  static bool inside_wall(Vec3 p, float margin) { return std::fabs(p.x) < 1 + margin && std::fabs(p.z) < 5 + margin; }

  // Steps until the agent arrives or the time runs out; true when it arrived.
  static bool run_until_arrived(NavCrowd& crowd, NavAgentId id, float seconds,
                                const std::function<void()>& each_step = {}) {
    // 30 seconds makes about 1500 steps. The state is read after the update and the callback, so
    // the callback also sees the step on which the agent arrives.
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
      crowd.update(kDt);
      if (each_step) each_step();
      if (crowd.state(id) == NavAgentState::Arrived) return true;
    }
    return false;
  }
  // Steps for a fixed time whatever the agents do, for checks made in mid-walk or after a halt.
  static void run(NavCrowd& crowd, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) crowd.update(kDt);
  }

  static inline std::shared_ptr<const NavMesh>* mesh_ = nullptr;
};

// Start and goal face each other across the wall, so the straight line between them is blocked and
// the agent must pass one end of it.
TEST_F(NavCrowdTest, ReachesDestinationAroundTheWallWithoutEnteringIt) {
  NavCrowd crowd(*mesh_);
  const NavAgentId id = crowd.add_agent({-8, 0, 0}, {});
  ASSERT_TRUE(id.valid()) << crowd.last_error();
  const Vec3 goal{8, 0, 0};
  ASSERT_TRUE(crowd.set_destination(id, goal)) << crowd.last_error();
  // The path is there as soon as set_destination returns, before any update. Arrival drops it
  // again, as checked below.
  EXPECT_TRUE(crowd.has_path(id));

  // Largest sideways distance from the z = 0 line. A walk straight through the wall would leave it
  // near zero.
  float widest = 0;
  const bool arrived = run_until_arrived(crowd, id, 30, [&] {
    const Vec3 p = crowd.position(id);
    EXPECT_FALSE(inside_wall(p, 0.1f)) << "at " << p.x << "," << p.z;
    widest = std::max(widest, std::fabs(p.z));
  });
  ASSERT_TRUE(arrived);
  EXPECT_LT(flat_distance(crowd.destination(id), goal), 1e-3f);
  // Both points lie on the mesh, so height can be compared too, unlike with the raw goal above.
  EXPECT_LT(distance(crowd.position(id), crowd.destination(id)), 0.03f);
  EXPECT_EQ(crowd.velocity(id), Vec3{});
  EXPECT_FALSE(crowd.has_path(id));
  EXPECT_GT(widest, 5.0f);  // went round the end of the wall
}

// The parameter is the stopping distance. GoogleTest runs the inherited static setup and teardown
// for this suite as well, so mesh_ is baked and freed anew for it.
class NavStopping : public NavCrowdTest, public ::testing::WithParamInterface<float> {};

TEST_P(NavStopping, HaltsAtTheStoppingDistance) {
  const float stop = GetParam();
  NavCrowd crowd(*mesh_);
  NavAgentParams params;
  params.stopping_distance = stop;
  const NavAgentId id = crowd.add_agent({-15, 0, -15}, params);
  ASSERT_TRUE(crowd.set_destination(id, {-3, 0, -15}));
  // The snapped goal, not the requested one, is the point the agent measures its stopping distance
  // from.
  const Vec3 goal = crowd.destination(id);
  ASSERT_TRUE(run_until_arrived(crowd, id, 10));

  const Vec3 at = crowd.position(id);
  const float d = distance(at, goal);
  // A stopping distance of zero cannot be met exactly in finite steps, so 0.02 m is the least
  // range allowed for: the limit is 0.022 for 0 and 2.502 for 2.5.
  EXPECT_LE(d, std::max(stop, 0.02f) + 0.002f) << "stopped short of the range";
  // The agent may cross the range in the middle of a step, so one step of travel is allowed. For
  // 2.5 at 3.5 m/s the lower limit is 2.5 - 0.07 - 0.01 = 2.42.
  EXPECT_GE(d, stop - params.speed * kDt - 0.01f) << "ran past the stopping distance";
  EXPECT_NEAR(crowd.remaining_distance(id), d, 0.02f);
  EXPECT_EQ(crowd.velocity(id), Vec3{});
  // Another second of updates shows that an arrived agent does not creep on towards the goal.
  run(crowd, 1);
  EXPECT_EQ(crowd.position(id), at);
}

INSTANTIATE_TEST_SUITE_P(Distances, NavStopping, ::testing::Values(0.0f, 1.0f, 2.5f, 4.0f));

TEST_F(NavCrowdTest, TargetAtExactlyTheStoppingDistanceInSightIsReached) {
  NavCrowd crowd(*mesh_);
  NavAgentParams params;
  params.stopping_distance = 2;
  const NavAgentId id = crowd.add_agent({-10, 0, -10}, params);
  const Vec3 start = crowd.position(id);
  // Measured from the snapped start, so the gap is the full 2 m with no snapping error. Arrival is
  // then expected at once, without an update.
  ASSERT_TRUE(crowd.set_destination(id, start + Vec3{2, 0, 0}));
  EXPECT_EQ(crowd.state(id), NavAgentState::Arrived);
  run(crowd, 1);
  EXPECT_EQ(crowd.position(id), start);

  // Just as close, but behind the wall: the walk round is long, so it has to go.
  params.stopping_distance = 4;
  const NavAgentId behind = crowd.add_agent({-2, 0, 0}, params);
  ASSERT_TRUE(crowd.set_destination(behind, {2, 0, 0}));
  EXPECT_NE(crowd.state(behind), NavAgentState::Arrived);
  ASSERT_TRUE(run_until_arrived(crowd, behind, 20));
  EXPECT_LE(crowd.remaining_distance(behind), 4.002f);
  // Within 4 m of the goal along the path means having come round the end of the wall, more than 5
  // m from the start. An agent that measured straight through the wall would not have moved at
  // all.
  EXPECT_GT(distance(crowd.position(behind), {-2, 0, 0}), 5.0f);
}

TEST_F(NavCrowdTest, StopHaltsAndDropsTheDestination) {
  NavCrowd crowd(*mesh_);
  const NavAgentId id = crowd.add_agent({-15, 0, 10}, {});
  ASSERT_TRUE(crowd.set_destination(id, {15, 0, 10}));
  run(crowd, 1);
  // Shows the agent was really moving, so the zero velocity after stop means something.
  EXPECT_GT(crowd.velocity(id).length(), 3.0f);
  // The halt takes effect inside the call: position, velocity and state are read before the next
  // update.
  crowd.stop(id);
  const Vec3 at = crowd.position(id);
  EXPECT_EQ(crowd.velocity(id), Vec3{});
  EXPECT_EQ(crowd.state(id), NavAgentState::Idle);
  // Zero here means there is no destination, not that one was reached; the Idle state tells the
  // two apart.
  EXPECT_EQ(crowd.remaining_distance(id), 0.0f);
  run(crowd, 2);
  EXPECT_EQ(crowd.position(id), at);
  // It can be sent off again.
  ASSERT_TRUE(crowd.set_destination(id, {15, 0, 10}));
  EXPECT_TRUE(run_until_arrived(crowd, id, 15));
}

// One replacement target for an agent already on its way. The message is a part of last_error to
// look for, and is not looked at when the target is accepted.
struct OffMeshCase {
  const char* name;
  Vec3 target;
  bool accepted;
  const char* message;  // when refused
};

class NavOffMesh : public NavCrowdTest, public ::testing::WithParamInterface<OffMeshCase> {};

// Refused targets leave the move under way alone; near misses are snapped onto the mesh.
TEST_P(NavOffMesh, DestinationIsSnappedOrRefused) {
  const OffMeshCase& c = GetParam();
  NavCrowd crowd(*mesh_);
  const NavAgentId id = crowd.add_agent({-10, 0, -12}, {});
  ASSERT_TRUE(crowd.set_destination(id, {10, 0, -12}));
  const Vec3 first = crowd.destination(id);
  // Half a second at 3.5 m/s covers at most 1.75 m of the 20 m, so the second call arrives in the
  // middle of a move.
  run(crowd, 0.5f);

  const bool ok = crowd.set_destination(id, c.target);
  ASSERT_EQ(ok, c.accepted) << crowd.last_error();
  if (!ok) {
    EXPECT_NE(crowd.last_error().find(c.message), std::string::npos) << crowd.last_error();
    EXPECT_EQ(crowd.destination(id), first);
    ASSERT_TRUE(run_until_arrived(crowd, id, 15));
    EXPECT_LT(distance(crowd.position(id), first), 0.03f);
    return;
  }
  const Vec3 snapped = crowd.destination(id);
  EXPECT_NEAR(snapped.y, 0, 0.3f);
  EXPECT_FALSE(inside_wall(snapped, 0));
  // The target inside the wall is 1 m from the nearest side, so snapping has to move it at least
  // that far, but not to some distant spot.
  EXPECT_LT(std::hypot(snapped.x - c.target.x, snapped.z - c.target.z), 2.0f);
  ASSERT_TRUE(run_until_arrived(crowd, id, 20));
  EXPECT_LT(distance(crowd.position(id), snapped), 0.03f);
}

// The platform has mesh under the target but no way up, so it is refused for another reason than a
// point with no mesh nearby.
INSTANTIATE_TEST_SUITE_P(
    Targets, NavOffMesh,
    ::testing::Values(OffMeshCase{"FarAway", {100, 0, 100}, false, "off the navmesh"},
                      OffMeshCase{"OnThePlatform", {15, 5, 15}, false, "cannot be reached"},
                      OffMeshCase{"NotANumber", {NAN, 0, 0}, false, "not finite"},
                      OffMeshCase{"InsideTheWall", {0, 1, 2}, true, ""},
                      OffMeshCase{"InTheAir", {5, 3, -16}, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavCrowdTest, DisabledAgentStaysPutAndOthersWalkThroughIt) {
  NavCrowd crowd(*mesh_);
  const NavAgentId a = crowd.add_agent({-15, 0, 8}, {});
  ASSERT_TRUE(crowd.set_destination(a, {15, 0, 8}));
  run(crowd, 1);
  const Vec3 kept = crowd.position(a);
  ASSERT_TRUE(crowd.set_enabled(a, false));
  EXPECT_EQ(crowd.state(a), NavAgentState::Disabled);
  EXPECT_EQ(crowd.position(a), kept);
  EXPECT_EQ(crowd.velocity(a), Vec3{});
  EXPECT_FALSE(crowd.set_destination(a, {0, 0, 8}));

  // With `a` out of the crowd, b walks straight through its spot.
  const NavAgentId b = crowd.add_agent({kept.x - 6, 0, kept.z}, {});
  ASSERT_TRUE(crowd.set_destination(b, {kept.x + 6, 0, kept.z}));
  // b's line runs straight over a's spot, so any avoidance of a would show as a sideways shift in
  // z.
  float swerve = 0;
  ASSERT_TRUE(run_until_arrived(crowd, b, 10, [&] { swerve = std::max(swerve, std::fabs(crowd.position(b).z - kept.z)); }));
  EXPECT_LT(swerve, 0.05f);
  EXPECT_EQ(crowd.position(a), kept);

  ASSERT_TRUE(crowd.set_enabled(a, true)) << crowd.last_error();
  EXPECT_LT(distance(crowd.position(a), kept), 1e-3f);
  // Disabling dropped the old destination, so the agent comes back idle and needs a new one before
  // it walks.
  EXPECT_EQ(crowd.state(a), NavAgentState::Idle);
  ASSERT_TRUE(crowd.set_destination(a, {15, 0, 8}));
  EXPECT_TRUE(run_until_arrived(crowd, a, 15));

  // Warping a disabled agent moves the kept position; enabling snaps it onto the mesh.
  ASSERT_TRUE(crowd.set_enabled(a, false));
  ASSERT_TRUE(crowd.warp(a, {5, 1.5f, -15}));
  ASSERT_TRUE(crowd.set_enabled(a, true));
  EXPECT_LT(flat_distance(crowd.position(a), {5, 0, -15}), 1e-3f);
  EXPECT_NEAR(crowd.position(a).y, 0, 0.25f);
  ASSERT_TRUE(crowd.set_enabled(a, false));
  // A warp off the mesh is accepted while the agent is disabled, and the fault shows only on
  // enabling. BadCallsFailWithAReason covers the enabled agent, whose warp is refused at once.
  ASSERT_TRUE(crowd.warp(a, {100, 0, 100}));
  EXPECT_FALSE(crowd.set_enabled(a, true));
  EXPECT_NE(crowd.last_error().find("off the navmesh"), std::string::npos);
  EXPECT_EQ(crowd.state(a), NavAgentState::Disabled);
}

// The player runs past; the dog is re-aimed at the player every frame, as the game does.
TEST_F(NavCrowdTest, ChasesATargetReaimedEveryFrame) {
  NavCrowd crowd(*mesh_);
  NavAgentParams dog;
  dog.stopping_distance = 2;
  const NavAgentId id = crowd.add_agent({-12, 0, 12}, dog);
  Vec3 player{-4, 0, -15};
  int stalled = 0;
  for (int i = 0; i < static_cast<int>(14 / kDt); ++i) {
    // 2.5 m/s for 7 s takes the player from x -4 to about 13.5. That is slower than the dog, which
    // has the remaining 7 s to close in on a standing target.
    if (i < static_cast<int>(7 / kDt)) player.x += 2.5f * kDt;  // runs off along the south side
    ASSERT_TRUE(crowd.set_destination(id, player)) << i << ": " << crowd.last_error();
    crowd.update(kDt);
    const Vec3 p = crowd.position(id);
    EXPECT_FALSE(inside_wall(p, 0.1f));
    // The first steps are left out because the dog is still gaining speed, and so is the last
    // stretch, where slowing down is right. Elsewhere a slow step would mean that re-aiming had
    // reset its motion.
    if (i > 10 && distance(p, player) > 4 && crowd.velocity(id).length() < 1.0f) ++stalled;
  }
  EXPECT_EQ(stalled, 0);
  EXPECT_EQ(crowd.state(id), NavAgentState::Arrived);
  const float d = distance(crowd.position(id), player);
  EXPECT_LE(d, 2.002f);
  EXPECT_GE(d, 2.0f - dog.speed * kDt - 0.01f);
  EXPECT_NEAR(crowd.destination(id).x, player.x, 1e-3f);
}

TEST_F(NavCrowdTest, AgentsPassEachOtherWithoutOverlapping) {
  NavCrowd crowd(*mesh_);
  const NavAgentId a = crowd.add_agent({-12, 0, -10}, {});
  const NavAgentId b = crowd.add_agent({12, 0, -10}, {});
  ASSERT_TRUE(crowd.set_destination(a, {12, 0, -10}));
  ASSERT_TRUE(crowd.set_destination(b, {-12, 0, -10}));
  float closest = 1e9f;
  // Runs the full time instead of stopping at one arrival, since both agents must get past each
  // other and reach their ends.
  for (int i = 0; i < static_cast<int>(15 / kDt); ++i) {
    crowd.update(kDt);
    closest = std::min(closest, distance(crowd.position(a), crowd.position(b)));
  }
  EXPECT_GT(closest, 0.9f);  // two radii of 0.5, give or take a step of push-back
  EXPECT_EQ(crowd.state(a), NavAgentState::Arrived);
  EXPECT_EQ(crowd.state(b), NavAgentState::Arrived);
}

TEST_F(NavCrowdTest, SpeedChangesTakeHold) {
  NavCrowd crowd(*mesh_);
  const NavAgentId id = crowd.add_agent({-18, 0, 15}, {});
  ASSERT_TRUE(crowd.set_destination(id, {18, 0, 15}));
  run(crowd, 2);
  EXPECT_NEAR(crowd.velocity(id).length(), 3.5f, 0.05f);
  // No new destination is set, so the change has to act on the move under way. The 36 m route is
  // far from finished after three seconds.
  ASSERT_TRUE(crowd.set_speed(id, 1.2f));
  run(crowd, 1);
  EXPECT_NEAR(crowd.velocity(id).length(), 1.2f, 0.05f);
  EXPECT_EQ(crowd.params(id).speed, 1.2f);
  EXPECT_FALSE(crowd.set_speed(id, -1));
  EXPECT_EQ(crowd.params(id).speed, 1.2f);
}

// A crowd on a mesh reloaded from its saved bytes moves exactly as on the baked one.
TEST_F(NavCrowdTest, ReloadedMeshGivesIdenticalMotion) {
  std::vector<uint8_t> bytes;
  (*mesh_)->save(bytes);
  auto loaded = NavMesh::load(bytes);
  ASSERT_TRUE(loaded);
  const auto reloaded = std::make_shared<const NavMesh>(std::move(*loaded));

  NavCrowd one(*mesh_), two(reloaded);
  std::vector<NavAgentId> ids1, ids2;
  navtest::Lcg rng(9);
  for (int i = 0; i < 8; ++i) {
    // Starts lie west of the wall and goals east of it, so the eight agents have to cross over and
    // can get in each other's way.
    const Vec3 p{rng.range(-18, -3), 0, rng.range(-18, 18)}, q{rng.range(3, 18), 0, rng.range(-18, 18)};
    ids1.push_back(one.add_agent(p, {}));
    ids2.push_back(two.add_agent(p, {}));
    ASSERT_EQ(one.set_destination(ids1.back(), q), two.set_destination(ids2.back(), q));
  }
  // 20 seconds, enough for the longest of these walks to end. Both crowds get the same calls in
  // the same order, which identical motion depends on.
  for (int step = 0; step < 1000; ++step) {
    one.update(kDt);
    two.update(kDt);
  }
  for (size_t i = 0; i < ids1.size(); ++i) {
    // Compared exactly, without a tolerance, because a small difference in one step would carry
    // into those after it.
    EXPECT_EQ(one.position(ids1[i]), two.position(ids2[i])) << i;
    EXPECT_EQ(one.state(ids1[i]), NavAgentState::Arrived) << i;
  }
}

TEST_F(NavCrowdTest, BadCallsFailWithAReason) {
  // Room for just two agents, so the full crowd is reached with a third.
  NavCrowd crowd(*mesh_, {.max_agents = 2});
  struct BadParams {
    const char* name;
    NavAgentParams params;
    const char* message;
  };
  // Each entry spoils one field and leaves the others at their defaults, so the error has to name
  // that field.
  const BadParams bad[] = {
      {"negative speed", {.speed = -1}, "speed"},
      {"nan radius", {.radius = NAN}, "radius"},
      {"radius past the crowd's largest", {.radius = 3}, "radius"},
      {"no height", {.height = 0}, "height"},
      {"negative stopping distance", {.stopping_distance = -0.5f}, "stopping"},
  };
  for (const BadParams& b : bad) {
    EXPECT_FALSE(crowd.add_agent({0, 0, -15}, b.params).valid()) << b.name;
    EXPECT_NE(crowd.last_error().find(b.message), std::string::npos) << b.name << ": " << crowd.last_error();
  }
  EXPECT_FALSE(crowd.add_agent({300, 0, 0}, {}).valid());
  EXPECT_NE(crowd.last_error().find("off the navmesh"), std::string::npos);
  // Refused agents must not use up room: both places are still free for a and b below.
  EXPECT_EQ(crowd.agent_count(), 0);

  const NavAgentId a = crowd.add_agent({-5, 0, -15}, {});
  const NavAgentId b = crowd.add_agent({5, 0, -15}, {});
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_FALSE(crowd.add_agent({0, 0, -12}, {}).valid());
  EXPECT_NE(crowd.last_error().find("full"), std::string::npos);

  crowd.remove_agent(a);
  EXPECT_FALSE(crowd.contains(a));
  EXPECT_EQ(crowd.state(a), NavAgentState::Invalid);
  EXPECT_FALSE(crowd.set_destination(a, {0, 0, -15}));
  EXPECT_FALSE(crowd.set_enabled(a, true));
  EXPECT_FALSE(crowd.warp(a, {0, 0, -15}));
  // Stopping or removing an id that is already gone does nothing; the count stays at 1, so b was
  // not removed in its place.
  crowd.stop(a);
  crowd.remove_agent(a);
  EXPECT_EQ(crowd.agent_count(), 1);

  // The freed room is reused, and the old id does not reach the new agent.
  const NavAgentId c = crowd.add_agent({0, 0, -12}, {});
  ASSERT_TRUE(c.valid());
  EXPECT_NE(c, a);
  EXPECT_FALSE(crowd.contains(a));
  EXPECT_TRUE(crowd.contains(c));
  EXPECT_FALSE(crowd.warp(c, {100, 0, 100}));
  EXPECT_LT(flat_distance(crowd.position(c), {0, 0, -12}), 1e-3f);
  // A step that is not a number or runs backwards must leave positions alone. A NaN position would
  // fail the check below too, since comparisons with NaN are false.
  crowd.update(NAN);
  crowd.update(-1);
  EXPECT_LT(flat_distance(crowd.position(c), {0, 0, -12}), 1e-3f);

  // A crowd on an empty mesh can still be built and called: adding fails with a reason and update
  // returns quietly.
  NavCrowd nothing(std::make_shared<const NavMesh>());
  EXPECT_FALSE(nothing.ok());
  EXPECT_FALSE(nothing.add_agent({}, {}).valid());
  EXPECT_FALSE(nothing.last_error().empty());
  nothing.update(kDt);
}

}  // namespace
}  // namespace tl
