/*
 * Steps a PhysicsWorld and checks the motion that comes out: integration, forces, spin, drag, fast
 * bodies, terrain contact, sleeping and waking, and the refusal of bad descriptions. A test adds a
 * body first and then a collider attached to its id, sets velocities or forces, steps, and reads
 * the pose or velocity back. Most expected numbers are worked out by hand for 0.02 s steps and
 * 9.81 gravity, so they depend on step length and integration order. The fixtures own the world
 * and put terrain or a movable plank in it before the test body arrives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/physics/physics_helpers.h"

namespace tl {
namespace {

using test::add;

class ContinuousTest : public ::testing::TestWithParam<float> {};

// A 790 m/s bullet moves 15.8 m a step; the thin box lies inside its second step.
TEST_P(ContinuousTest, FastBodyStrikesAThinBoxInsteadOfPassingThrough) {
  float radius = GetParam();
  PhysicsWorld w;
  w.set_gravity({0, 0, 0});
  // The box spans z 29.975 to 30.025, while the first two steps would end at 15.8 and 31.6.
  // Neither end touches it, even with radius 0.1, so testing end positions alone would miss the
  // hit.
  add(w, test::box({0, 0, 30}, {1, 1, 0.025f}));  // 5 cm thick
  BodyDesc d = test::body_at({0, 0, 0});
  d.continuous = true;
  d.mass = 0.01f;
  BodyId bullet = add(w, d);
  add(w, test::attached(test::sphere({0, 0, 0}, radius), bullet));
  ASSERT_TRUE(w.set_velocity(bullet, {0, 0, 790}));

  test::steps(w, 10);
  Vec3 p = w.body_pose(bullet)->position;
  // A centre resting against the near face sits one radius short of 29.975; this limit lets it
  // sink up to one radius past the face. The lower limit catches a bullet stopped early or thrown
  // far back.
  EXPECT_LT(p.z, 30 - 0.025f + radius);
  EXPECT_GT(p.z, 29);
  EXPECT_LT(w.velocity(bullet).z, 1);
}

// A bullet-sized sphere (swept as a ray) and a larger one (swept as a sphere).
INSTANTIATE_TEST_SUITE_P(Radii, ContinuousTest, ::testing::Values(0.01f, 0.1f));

struct StepCase {
  float dt;
};

class ExactStepTest : public ::testing::TestWithParam<StepCase> {};

// Slow motion shrinks the step down to nanoseconds; each call must still be one step of dt.
TEST_P(ExactStepTest, OneCallIsOneStepOfExactlyDt) {
  float dt = GetParam().dt;
  PhysicsWorld w;
  BodyId drifting = add(w, test::body_at({0, 0, 0}));
  add(w, test::attached(test::sphere({0, 0, 0}, 0.1f), drifting));
  ASSERT_TRUE(w.set_velocity(drifting, {0, 0, 10}));

  ASSERT_TRUE(w.step(dt));
  // Tolerances scale with dt because the results do. At 2e-9 s the speed gained is about 2e-8 m/s,
  // and a fixed tolerance would also accept a body that gained none.
  EXPECT_NEAR(w.velocity(drifting).y, -9.81f * dt, 9.81f * dt * 1e-3f);
  // Symplectic Euler: the position moves by the velocity after gravity.
  Vec3 p = w.body_pose(drifting)->position;
  EXPECT_NEAR(p.z, 10 * dt, 10 * dt * 1e-3f);
  // At 0.02 s the drop is 0.003924 m, twice what half the acceleration times dt squared gives. The
  // added 1e-12 serves the shortest step, whose drop is only about 4e-17 m.
  EXPECT_NEAR(p.y, -9.81f * dt * dt, 9.81f * dt * dt * 1e-2f + 1e-12f);
}

// The 0.5 s case shows that a long step is not cut up: one step drops the body 2.4525 m, while 25
// steps of 0.02 s would drop it about 1.275 m.
INSTANTIATE_TEST_SUITE_P(Lengths, ExactStepTest,
                         ::testing::Values(StepCase{0.02f}, StepCase{0.02f * 0.00125f}, StepCase{0.02f * 1e-7f},
                                           StepCase{0.5f}));

TEST(RigidBodyTest, StepRefusesBadLengths) {
  PhysicsWorld w;
  BodyId b = add(w, test::body_at({0, 0, 0}));
  // Gravity acts on this body, so a negative, NaN or infinite step that was taken would show in
  // its velocity. The checks below are exact because a refused step changes nothing.
  for (float dt : {0.0f, -0.02f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    EXPECT_FALSE(w.step(dt)) << dt;
  EXPECT_EQ(w.body_pose(b)->position, (Vec3{0, 0, 0}));
  EXPECT_EQ(w.velocity(b), (Vec3{0, 0, 0}));
}

struct ForceCase {
  ForceMode mode;
  float expected_dv;  // for 10 along Z on a 2 kg body over a 0.02 s step
};

class ForceModeTest : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModeTest, VelocityChangeAfterOneStep) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 0, 0}, 2);
  d.use_gravity = false;
  BodyId b = add(w, d);
  add(w, test::attached(test::sphere({0, 0, 0}, 0.5f), b));
  ASSERT_TRUE(w.add_force(b, {0, 0, 10}, GetParam().mode));
  w.step(0.02f);
  EXPECT_NEAR(w.velocity(b).z, GetParam().expected_dv, 1e-4f);
  // Forces last one step only.
  w.step(0.02f);
  EXPECT_NEAR(w.velocity(b).z, GetParam().expected_dv, 1e-4f);
}

// The results all differ, 0.1, 0.2, 5 and 10 m/s, so swapped modes would be caught. The first two
// scale with the step length, and the 2 kg mass divides only force and impulse.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{ForceMode::force, 10.0f / 2 * 0.02f},
                                           ForceCase{ForceMode::acceleration, 10.0f * 0.02f},
                                           ForceCase{ForceMode::impulse, 10.0f / 2},
                                           ForceCase{ForceMode::velocity_change, 10.0f}));

// The box has a different moment of inertia on each axis and is tilted from the world's axes, yet
// the spin must follow the requested world axis: 3 for 0.02 s gives 0.06 about Y. Undoing the
// inertia in the wrong axes would leak spin into X and Z.
TEST(RigidBodyTest, TorqueModesThatIgnoreInertia) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 0, 0}, 5);
  d.use_gravity = false;
  d.angular_drag = 0;
  d.pose.rotation = Quat::euler(30, 40, 0);  // the inertia is undone in the body's own axes
  BodyId b = add(w, d);
  add(w, test::attached(test::box({0, 0, 0}, {0.2f, 0.5f, 1.0f}, 0, d.pose.rotation), b));

  ASSERT_TRUE(w.add_torque(b, {0, 3, 0}, ForceMode::acceleration));
  w.step(0.02f);
  Vec3 spin = w.angular_velocity(b);
  EXPECT_NEAR(spin.y, 3 * 0.02f, 1e-2f * 3 * 0.02f);
  EXPECT_NEAR(spin.x, 0, 1e-2f * 3 * 0.02f);
  EXPECT_NEAR(spin.z, 0, 1e-2f * 3 * 0.02f);

  // Read back without a step in between. The 0.06 about Y must survive, since the change adds to
  // the spin and does not replace it.
  ASSERT_TRUE(w.add_torque(b, {1, 0, 0}, ForceMode::velocity_change));  // at once
  spin = w.angular_velocity(b);
  EXPECT_NEAR(spin.x, 1, 1e-3f);
  EXPECT_NEAR(spin.y, 3 * 0.02f, 1e-2f * 3 * 0.02f);
}

TEST(RigidBodyTest, FrozenRotationIgnoresTorqueAndSpin) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 0, 0});
  d.freeze_rotation = true;
  d.use_gravity = false;
  BodyId b = add(w, d);
  add(w, test::attached(test::box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), b));
  for (ForceMode m : {ForceMode::force, ForceMode::impulse, ForceMode::velocity_change, ForceMode::acceleration})
    w.add_torque(b, {1, 2, 3}, m);
  w.set_angular_velocity(b, {4, 5, 6});
  w.step(0.02f);
  EXPECT_EQ(w.angular_velocity(b), (Vec3{0, 0, 0}));
  EXPECT_NEAR(Quat::angle(w.body_pose(b)->rotation, Quat{}), 0, 1e-4f);
}

TEST(RigidBodyTest, DragSlowsByOnePlusDragTimesDt) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 0, 0});
  d.use_gravity = false;
  d.drag = 5;  // beyond the 0..1 that Bullet's damping accepts
  BodyId b = add(w, d);
  add(w, test::attached(test::sphere({0, 0, 0}, 0.5f), b));
  w.set_velocity(b, {0, 0, 10});
  w.step(0.02f);
  // This is 10 / 1.1 = 9.0909. The tolerance tells it apart from 10 * (1 - 0.1) = 9 and from
  // exponential decay, about 9.048.
  EXPECT_NEAR(w.velocity(b).z, 10 / (1 + 5 * 0.02f), 1e-4f);
}

TEST(RigidBodyTest, BodyWithoutGravityFloats) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 5, 0});
  d.use_gravity = false;
  BodyId floating = add(w, d);
  BodyId falling = add(w, test::body_at({3, 5, 0}));
  // The count matters: fifty steps of 0.02 s drop the falling body 5.003 m, just past y = 0, and
  // one step fewer would leave it above.
  test::steps(w, 50);
  EXPECT_NEAR(w.body_pose(floating)->position.y, 5, 1e-5f);
  EXPECT_LT(w.body_pose(falling)->position.y, 0);
}

TEST(RigidBodyTest, KinematicBodyGetsTheVelocityOfItsMoves) {
  PhysicsWorld w;
  BodyId k = add(w, test::body_at({0, 0, 0}, 1, true));
  add(w, test::attached(test::box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), k));
  EXPECT_TRUE(w.is_kinematic(k));
  EXPECT_FALSE(w.set_velocity(k, {1, 0, 0}));
  EXPECT_FALSE(w.add_force(k, {1, 0, 0}));
  w.set_body_pose(k, {{0.1f, 0, 0}, {}});
  w.step(0.02f);
  EXPECT_NEAR(w.velocity(k).x, 5, 1e-3f);
  EXPECT_NEAR(w.body_pose(k)->position.x, 0.1f, 1e-6f);
  // With no new pose the body must stay put. Were the 5 m/s carried on, ten steps would take it
  // another metre.
  test::steps(w, 10);
  EXPECT_NEAR(w.body_pose(k)->position.x, 0.1f, 1e-6f);  // gravity does not move it
}

// Terrain for bodies to land on: a heightfield with its corner at (-20, 2, -20).
class LandingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ColliderDesc d;
    d.shape = ShapeType::heightfield;
    // 21 samples a side make 20 cells of 2 m, so the terrain runs from -20 to 20. Its flat part
    // lies at y = 2 + 1 = 3.
    d.columns = d.rows = 21;
    d.cell_size_x = d.cell_size_z = 2;
    d.heights.assign(21 * 21, 1.0f);
    // Heights now range from 1 to 6, with the middle at 3.5. A shape centred on that range without
    // correction would put the flat ground 2.5 m off, and the landing heights would fail.
    d.heights[0] = 6;  // a far corner, so the bounds are not centred on the flat ground
    d.pose.position = {-20, 2, -20};
    add(w, std::move(d));
  }
  PhysicsWorld w;
};

TEST_F(LandingTest, BodyComesToRestOnTheTerrainAndSleeps) {
  BodyId b = add(w, test::body_at({0.7f, 4, 1.3f}));
  add(w, test::attached(test::box({0.7f, 4, 1.3f}, {0.3f, 0.2f, 0.3f}), b));
  test::steps(w, 300);
  EXPECT_NEAR(w.body_pose(b)->position.y, 3.2f, 0.02f);
  EXPECT_TRUE(w.is_sleeping(b));
}

TEST_F(LandingTest, NewGravityReachesSleepingBodies) {
  BodyId b = add(w, test::body_at({0.7f, 4, 1.3f}));
  add(w, test::attached(test::box({0.7f, 4, 1.3f}, {0.3f, 0.2f, 0.3f}), b));
  test::steps(w, 300);
  ASSERT_TRUE(w.is_sleeping(b));
  // The change must also wake the body, which would otherwise stay near y = 3.2. Fifty steps of
  // free rise add about 5 m.
  w.set_gravity({0, 9.81f, 0});
  EXPECT_EQ(w.gravity(), (Vec3{0, 9.81f, 0}));
  test::steps(w, 50);
  EXPECT_GT(w.body_pose(b)->position.y, 5);
}

TEST_F(LandingTest, RemovingTheGroundUnderASleepingBodyLetsItFall) {
  // The plank's top is at 5.1, so the box sleeps at 5.3. Disabling the plank has to wake it, or it
  // would hang in the air instead of dropping to 3.2.
  ColliderId plank = add(w, test::box({0, 5, 0}, {1, 0.1f, 1}));
  BodyId b = add(w, test::body_at({0, 6, 0}));
  add(w, test::attached(test::box({0, 6, 0}, {0.2f, 0.2f, 0.2f}), b));
  test::steps(w, 300);
  ASSERT_TRUE(w.is_sleeping(b));
  EXPECT_NEAR(w.body_pose(b)->position.y, 5.3f, 0.02f);
  ASSERT_TRUE(w.set_enabled(plank, false));
  test::steps(w, 100);
  EXPECT_NEAR(w.body_pose(b)->position.y, 3.2f, 0.02f);
}

// The first body keeps the default limit, which cuts 100 to 7. The second is added after the limit
// is raised to 50, so its 30 passes unchanged. Zero angular drag leaves the limit as the one thing
// that slows them.
TEST(RigidBodyTest, SpinIsCapped) {
  PhysicsWorld w;
  BodyDesc d = test::body_at({0, 0, 0});
  d.use_gravity = false;
  d.angular_drag = 0;
  BodyId b = add(w, d);
  d.max_angular_velocity = 50;
  BodyId fast = add(w, d);
  for (BodyId id : {b, fast}) add(w, test::attached(test::sphere({0, 0, 0}, 0.5f), id));
  w.set_angular_velocity(b, {0, 100, 0});
  w.set_angular_velocity(fast, {0, 30, 0});
  w.step(0.02f);
  EXPECT_NEAR(w.angular_velocity(b).y, 7, 1e-3f);
  EXPECT_NEAR(w.angular_velocity(fast).y, 30, 1e-3f);
}

// Uneven terrain: a bump in every other cell, so which way a cell is split into
// triangles changes the height inside it.
class TerrainTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 17;
  void SetUp() override {
    ColliderDesc d;
    d.shape = ShapeType::heightfield;
    d.columns = d.rows = kSize;
    d.cell_size_x = d.cell_size_z = 1;
    // Heights go row by row, with x running fastest: row 3, column 4 gives 0.3 + 0.2 = 0.5. Two
    // opposite corners of a cell are 0.3 higher than the other two, so its middle differs by 0.3
    // between the two splits.
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c) d.heights.push_back(((r + c) % 2) * 0.3f + 0.05f * float(c));
    d.center = {1, 0.5f, -1};  // the grid corner sits at (-8, 0, -8)
    d.pose.position = {-9, -0.5f, -7};
    d.layer = kTerrainLayer;
    add(w, std::move(d));
  }
  static constexpr int kTerrainLayer = 5;
  // Takes the surface height from the world's own ray cast, so rays and contacts must agree on how
  // cells are split. The mask keeps the ray from stopping on bodies outside the terrain's layer. A
  // miss fails the test and yields 0.
  float ground(float x, float z) {
    auto hit = w.ray_cast({x, 50, z}, {0, -1, 0}, 100, 1u << kTerrainLayer);
    EXPECT_TRUE(hit);
    return hit ? hit->point.y : 0;
  }
  BodyId drop(Vec3 at, ColliderDesc shape, bool continuous = false, float mass = 1) {
    BodyDesc d = test::body_at(at, mass);
    d.continuous = continuous;
    d.pose.rotation = Quat::euler(at.x * 37, at.z * 53, 0);
    BodyId b = add(w, d);
    shape.pose = d.pose;
    add(w, test::attached(shape, b));
    return b;
  }
  PhysicsWorld w;
};

TEST_F(TerrainTest, BodyThatEndsAStepUnderTheSurfaceIsPutBackOnTop) {
  // The first two points lie either side of one diagonal of the cell and the last two either side
  // of the other, so both triangles are tried whichever way it is split.
  for (Vec3 local : {Vec3{0.6f, 0, 0.3f}, Vec3{0.3f, 0, 0.6f}, Vec3{0.2f, 0, 0.2f}, Vec3{0.8f, 0, 0.9f}}) {
    Vec3 at{2 + local.x, 0, 3 + local.z};
    float surface = ground(at.x, at.z);
    // The top of the sphere starts 15 cm under the surface, so it is not touching the terrain. One
    // step has to lift it back and leave no downward speed.
    BodyId b = drop({at.x, surface - 0.2f, at.z}, test::sphere({}, 0.05f));
    w.step(0.02f);
    EXPECT_NEAR(w.body_pose(b)->position.y, surface + 0.05f, 0.02f) << at.x << ", " << at.z;
    EXPECT_GE(w.velocity(b).y, 0);
    w.remove_body(b);
  }
}

TEST_F(TerrainTest, FastThinBodiesStayOnTheTerrain) {
  // Nothing swept: 20 m/s moves them 40 cm a step through a surface with no thickness.
  std::vector<BodyId> bodies;
  for (int i = 0; i < 12; ++i) {
    // Lying flat, the plank is 4 cm thick, a tenth of its travel per step, so it can go from
    // wholly above the surface to wholly below without overlapping at either end.
    ColliderDesc plank = test::box({}, {0.3f, 0.02f, 0.2f});
    BodyId b = drop({-5.5f + float(i), 6, float(i % 5) - 2}, plank);
    w.set_velocity(b, {0, -20, 0});
    bodies.push_back(b);
  }
  test::steps(w, 150);
  for (BodyId b : bodies) {
    Vec3 p = w.body_pose(b)->position;
    EXPECT_GT(p.y, ground(p.x, p.z) - 0.05f) << p.x << ", " << p.z;
  }
}

TEST_F(TerrainTest, ShellCasesStayOnTheTerrain) {
  std::vector<BodyId> shells;
  for (int i = 0; i < 24; ++i) {
    ColliderDesc shell = test::box({}, {0.006f, 0.006f, 0.025f});
    float x = -6 + 0.5f * float(i), z = float(i % 7) - 3;
    shells.push_back(drop({x, ground(x, z) + 1.2f, z}, shell, true, 0.012f));
  }
  for (int i = 0; i < 500; ++i) {
    w.step(0.02f);
    if (i % 50 != 49) continue;
    for (BodyId b : shells) {
      Vec3 p = w.body_pose(b)->position;
      ASSERT_GT(p.y, ground(p.x, p.z) - 0.01f) << "step " << i;
    }
  }
  // Settled where they fell: none flung about by contact noise.
  for (BodyId b : shells) EXPECT_LT(w.velocity(b).length(), 0.3f);
}

// A static plank that game code moves, over flat ground, among crates that rest and sleep.
// The parameter is the number of other crates asleep far away: many of them change how the
// world finds the bodies near a move.
class MovedColliderTest : public ::testing::TestWithParam<int> {
 protected:
  // The ground's top is at 0 and crates are 0.4 m cubes, so one rests at y = 0.2 on the ground and
  // 1.25 on the plank. Far crates start at rest height with 0.2 m gaps.
  void SetUp() override {
    add(w, test::box({0, -0.5f, 0}, {100, 0.5f, 100}));
    plank = add(w, test::box({0, 1, 0}, {1, 0.05f, 1}));  // top at 1.05
    for (int i = 0; i < GetParam(); ++i) far.push_back(crate({40 + 0.6f * float(i % 10), 0.2f, 0.6f * float(i / 10)}));
  }
  BodyId crate(Vec3 at) {
    BodyId b = add(w, test::body_at(at));
    add(w, test::attached(test::box(at, {0.2f, 0.2f, 0.2f}), b));
    return b;
  }
  void settle() { test::steps(w, 300); }
  // Moves the plank along x to `x` in steps of `by`, one world step after each.
  void slide(float x, float by) {
    // Counts from x = 0, whatever the plank's position. The half step in the limit absorbs
    // rounding in the running sum, and min stops an overshoot: slide(0.6, 0.05) makes twelve
    // moves. A failed assertion leaves this helper but not the calling test.
    for (float at = by; at < x + by * 0.5f; at += by) {
      ASSERT_TRUE(w.set_pose(plank, {{std::min(at, x), 1, 0}, {}}));
      w.step(0.02f);
    }
  }
  PhysicsWorld w;
  ColliderId plank;
  std::vector<BodyId> far;
};

TEST_P(MovedColliderTest, ACrateOnItWakesAtOnceAndFallsWhenItIsGone) {
  BodyId on = crate({0.5f, 1.3f, 0});
  settle();
  ASSERT_TRUE(w.is_sleeping(on));
  ASSERT_NEAR(w.body_pose(on)->position.y, 1.25f, 0.02f);
  ASSERT_TRUE(w.set_pose(plank, {{0.02f, 1, 0}, {}}));
  EXPECT_FALSE(w.is_sleeping(on));
  slide(2.5f, 0.05f);
  test::steps(w, 100);
  EXPECT_NEAR(w.body_pose(on)->position.y, 0.2f, 0.02f);
  for (BodyId b : far) EXPECT_TRUE(w.is_sleeping(b));
}

TEST_P(MovedColliderTest, ACrateBesideItWakesWhenItArrives) {
  // The crate spans x 1.3 to 1.7 with its top at 0.4. The first move brings the plank's end to x =
  // 1.3 with its underside at 0.95; lowering it to 0.3 brings that end against the crate's side.
  BodyId beside = crate({1.5f, 0.2f, 0});  // on the ground, under the plank's height
  settle();
  ASSERT_TRUE(w.is_sleeping(beside));
  ASSERT_TRUE(w.set_pose(plank, {{0.3f, 1, 0}, {}}));
  EXPECT_TRUE(w.is_sleeping(beside));  // above it, half a metre clear
  ASSERT_TRUE(w.set_pose(plank, {{0.3f, 0.3f, 0}, {}}));
  EXPECT_FALSE(w.is_sleeping(beside));  // its end now touches the crate's side
}

// Moved a little at a time, the plank is met where it is and not where it was.
TEST_P(MovedColliderTest, CratesMeetItWhereItIsNotWhereItWas) {
  slide(0.6f, 0.05f);  // it now spans x from -0.4 to 1.6
  // Spans x -1 to -0.6, over the plank's first place but off its present one. The other crate
  // spans 1.1 to 1.5, beyond the old end at 1.
  BodyId where_it_was = crate({-0.8f, 2, 0});
  BodyId where_it_is = crate({1.3f, 2, 0});
  settle();
  EXPECT_NEAR(w.body_pose(where_it_was)->position.y, 0.2f, 0.02f);
  EXPECT_NEAR(w.body_pose(where_it_is)->position.y, 1.25f, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(FarCrates, MovedColliderTest, ::testing::Values(0, 60));

struct BadCollider {
  const char* name;
  ColliderDesc desc;
  // Text the error must contain, so a refusal for some other reason fails the case.
  const char* says;
};

TEST(BadInputTest, RefusedCollidersLeaveTheWorldAsItWas) {
  PhysicsWorld w;
  BodyId owner = add(w, test::body_at({0, 0, 0}));
  ColliderDesc mesh;
  mesh.shape = ShapeType::mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  mesh.indices = {0, 1, 2};
  ColliderDesc field;
  field.shape = ShapeType::heightfield;
  field.columns = field.rows = 3;
  field.heights.assign(9, 0.0f);
  float nan = std::numeric_limits<float>::quiet_NaN();

  // Works on a copy, so the valid mesh and field stay intact for the cases that follow.
  auto with = [](ColliderDesc d, auto change) {
    change(d);
    return d;
  };
  BadCollider cases[] = {
      {"layer 32", with(test::box({}, {1, 1, 1}), [](ColliderDesc& d) { d.layer = 32; }), "layer"},
      {"negative layer", with(test::box({}, {1, 1, 1}), [](ColliderDesc& d) { d.layer = -1; }), "layer"},
      {"flat box", test::box({}, {1, 0, 1}), "half extents"},
      {"negative radius", test::sphere({}, -1), "radius"},
      {"nan position", test::box({nan, 0, 0}, {1, 1, 1}), "finite"},
      {"zero rotation", test::box({}, {1, 1, 1}, 0, Quat{0, 0, 0, 0}), "rotation"},
      {"unknown body", test::attached(test::box({}, {1, 1, 1}), BodyId(999)), "unknown body"},
      {"index past vertices", with(mesh, [](ColliderDesc& d) { d.indices = {0, 1, 3}; }), "index 3"},
      {"partial triangle", with(mesh, [](ColliderDesc& d) { d.indices = {0, 1}; }), "three indices"},
      {"mesh on a body", test::attached(mesh, owner), "mesh"},
      {"heights missing", with(field, [](ColliderDesc& d) { d.heights.pop_back(); }), "8 heights for 3 x 3"},
      {"nan height", with(field, [&](ColliderDesc& d) { d.heights[4] = nan; }), "finite"},
      {"zero cell", with(field, [](ColliderDesc& d) { d.cell_size_x = 0; }), "cell"},
      {"heightfield trigger", with(field, [](ColliderDesc& d) { d.is_trigger = true; }), "trigger"},
  };
  for (const BadCollider& c : cases) {
    std::string error;
    EXPECT_EQ(w.add_collider(c.desc, &error), ColliderId::none) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  // The ray passes through the space of the refused unit boxes, so a hit would mean a collider
  // stayed behind despite its error. The owner body has no collider to hit.
  EXPECT_FALSE(w.ray_cast({0, 10, 0.3f}, {0, -1, 0}, 100));
}

TEST(BadInputTest, RefusedBodiesAndCharacters) {
  PhysicsWorld w;
  std::string error;
  EXPECT_EQ(w.add_body(test::body_at({0, 0, 0}, 0), &error), BodyId::none);
  EXPECT_NE(error.find("mass"), std::string::npos) << error;
  BodyDesc d = test::body_at({0, 0, 0});
  d.drag = -1;
  EXPECT_EQ(w.add_body(d, &error), BodyId::none);
  EXPECT_NE(error.find("drag"), std::string::npos) << error;
  d = test::body_at({0, 0, 0});
  d.max_angular_velocity = 0;
  EXPECT_EQ(w.add_body(d, &error), BodyId::none);
  EXPECT_NE(error.find("angular"), std::string::npos) << error;

  CharacterDesc c;
  c.radius = 0;
  EXPECT_EQ(w.add_character(c, &error), ControllerId::none);
  EXPECT_NE(error.find("radius"), std::string::npos) << error;
  c = {};
  c.slope_limit = 120;
  EXPECT_EQ(w.add_character(c, &error), ControllerId::none);
  EXPECT_NE(error.find("slope"), std::string::npos) << error;

  // Nothing was added to this world, so 42 names no body, collider or character.
  EXPECT_FALSE(w.set_velocity(BodyId(42), {1, 0, 0}));
  EXPECT_FALSE(w.body_pose(BodyId(42)));
  EXPECT_FALSE(w.set_pose(ColliderId(42), {}));
  EXPECT_FALSE(w.move(ControllerId(42), {1, 0, 0}, 0.02f).any());
}

}  // namespace
}  // namespace tl
