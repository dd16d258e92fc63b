#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/physics_helpers.h"

namespace tl {
namespace {

using test::add;

constexpr float kDt = 0.02f;

// Flat ground with its top at y = 0 and a capsule 2 m tall, radius 0.5, whose position
// is its foot.
class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add(w, test::box({0, -0.5f, 0}, {50, 0.5f, 50}));
  }
  ControllerId spawn(Vec3 foot, float step_offset = 0.3f) {
    CharacterDesc d;
    d.position = foot;
    d.center = {0, 1, 0};
    d.radius = 0.5f;
    d.height = 2;
    d.step_offset = step_offset;
    d.slope_limit = 45;
    return add(w, d);
  }
  // A ramp whose top surface rises at `degrees` toward +Z from the line z = 2 on the ground.
  void ramp(float degrees) {
    float t = degrees * kDeg2Rad;
    Vec3 n{0, std::cos(t), -std::sin(t)};
    Vec3 mid = Vec3{0, 0, 2} + Vec3{0, std::sin(t), std::cos(t)} * 10;
    add(w, test::box(mid - n * 0.5f, {5, 0.5f, 10}, 0, Quat::angle_axis(-degrees, Vec3::right())));
  }
  static float ramp_height(float degrees, float z) { return (z - 2) * std::tan(degrees * kDeg2Rad); }
  // Where the foot of a capsule resting on the ramp is: its rounded bottom touches the
  // slope uphill of the foot, which floats above the surface.
  static float standing_height(float degrees, float z) {
    return ramp_height(degrees, z) + 0.5f * (1 / std::cos(degrees * kDeg2Rad) - 1);
  }

  PhysicsWorld w;
};

TEST_F(CharacterTest, StopsAtAWall) {
  add(w, test::box({0, 2, 3.5f}, {5, 2, 0.5f}));  // face at z = 3
  ControllerId c = spawn({0, 0.01f, 0});
  CollisionFlags f = w.move(c, {0, -0.05f, 5}, kDt);
  EXPECT_TRUE(f.sides);
  Vec3 p = w.character_position(c);
  EXPECT_LE(p.z, 2.5f);
  EXPECT_GT(p.z, 2.45f);
  EXPECT_NEAR(p.x, 0, 1e-3f);
  EXPECT_TRUE(w.is_grounded(c));
}

TEST_F(CharacterTest, SlidesAlongAWall) {
  add(w, test::box({0, 2, 2}, {20, 2, 0.5f}));  // face at z = 1.5
  ControllerId c = spawn({0, 0.01f, 0});
  CollisionFlags f = w.move(c, {3, -0.05f, 3}, kDt);
  EXPECT_TRUE(f.sides);
  Vec3 p = w.character_position(c);
  EXPECT_GT(p.x, 2.9f);
  EXPECT_LE(p.z, 1.0f);
  EXPECT_GT(p.z, 0.95f);
}

TEST_F(CharacterTest, StopsInACorner) {
  add(w, test::box({0, 2, 2}, {20, 2, 0.5f}));    // face at z = 1.5
  add(w, test::box({2, 2, 0}, {0.5f, 2, 20}));    // face at x = 1.5
  ControllerId c = spawn({0, 0.01f, 0});
  for (int i = 0; i < 20; ++i) w.move(c, {0.2f, -0.05f, 0.3f}, kDt);
  Vec3 p = w.character_position(c);
  EXPECT_NEAR(p.x, 1.0f, 0.03f);
  EXPECT_NEAR(p.z, 1.0f, 0.03f);
}

struct BumpCase {
  float height;
  bool passes;
};

class StepTest : public CharacterTest, public ::testing::WithParamInterface<BumpCase> {};

TEST_P(StepTest, WalksOverBumpsUpToTheStepOffset) {
  float h = GetParam().height;
  add(w, test::box({0, h / 2, 1.5f}, {5, h / 2, 0.5f}));  // from z = 1 to 2
  ControllerId c = spawn({0, 0.01f, 0}, 0.3f);
  float highest = 0;
  CollisionFlags f;
  for (int i = 0; i < 30; ++i) {
    f = w.move(c, {0, -0.05f, 0.1f}, kDt);
    highest = std::max(highest, w.character_position(c).y);
  }
  Vec3 p = w.character_position(c);
  if (GetParam().passes) {
    EXPECT_GT(p.z, 2.9f);
    EXPECT_NEAR(highest, h, 0.02f);
    EXPECT_NEAR(p.y, 0, 0.02f);
    EXPECT_TRUE(w.is_grounded(c));
  } else {
    EXPECT_LT(p.z, 0.6f);  // the rounded bottom reaches a little past a low corner
    EXPECT_LT(highest, 0.02f);
    EXPECT_TRUE(f.sides);
  }
}

INSTANTIATE_TEST_SUITE_P(Bumps, StepTest,
                         ::testing::Values(BumpCase{0.1f, true}, BumpCase{0.2f, true}, BumpCase{0.28f, true},
                                           BumpCase{0.36f, false}, BumpCase{0.45f, false}));

struct SlopeCase {
  float degrees;
  bool walkable;
};

class SlopeTest : public CharacterTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, StandsOnGroundWithinTheSlopeLimit) {
  float deg = GetParam().degrees;
  ramp(deg);
  float z = 5;
  ControllerId c = spawn({0, ramp_height(deg, z) + 1, z});
  CollisionFlags f;
  for (int i = 0; i < 5; ++i) f = w.move(c, {0, -0.5f, 0}, kDt);
  Vec3 p = w.character_position(c);
  EXPECT_TRUE(f.below);
  EXPECT_EQ(w.is_grounded(c), GetParam().walkable);
  if (GetParam().walkable) {
    // Standing still: no creeping down the slope.
    EXPECT_NEAR(p.z, z, 1e-3f);
    EXPECT_NEAR(p.x, 0, 1e-3f);
    Vec3 before = p;
    for (int i = 0; i < 20; ++i) w.move(c, {0, -0.05f, 0}, kDt);
    EXPECT_NEAR(w.character_position(c).z, before.z, 1e-3f);
    EXPECT_TRUE(w.is_grounded(c));
  } else {
    EXPECT_LT(p.z, z - 0.1f) << "slides down what is too steep to stand on";
  }
}

TEST_P(SlopeTest, WalksUpOnlyWhatIsWalkable) {
  float deg = GetParam().degrees;
  ramp(deg);
  ControllerId c = spawn({0, 0.01f, 0});
  for (int i = 0; i < 40; ++i) w.move(c, {0, -0.05f, 0.1f}, kDt);
  Vec3 p = w.character_position(c);
  if (GetParam().walkable) {
    EXPECT_NEAR(p.z, 4, 0.05f);
    EXPECT_NEAR(p.y, standing_height(deg, p.z), 0.02f);
    EXPECT_TRUE(w.is_grounded(c));
  } else {
    EXPECT_LT(p.z, 2.0f);
    EXPECT_LT(p.y, 0.35f);
  }
}

INSTANTIATE_TEST_SUITE_P(Slopes, SlopeTest,
                         ::testing::Values(SlopeCase{20, true}, SlopeCase{40, true}, SlopeCase{50, false},
                                           SlopeCase{60, false}));

TEST_F(CharacterTest, KeepsToTheGroundWalkingDownASlope) {
  ramp(20);
  float z = 8;
  ControllerId c = spawn({0, ramp_height(20, z) + 0.01f, z});
  w.move(c, {0, -0.1f, 0}, kDt);
  ASSERT_TRUE(w.is_grounded(c));
  for (int i = 0; i < 20; ++i) {
    // Each frame drops more than its own downward motion: only the snap keeps contact.
    w.move(c, {0, -0.01f, -0.2f}, kDt);
    ASSERT_TRUE(w.is_grounded(c)) << "frame " << i;
  }
  Vec3 p = w.character_position(c);
  EXPECT_NEAR(p.y, standing_height(20, p.z), 0.02f);
}

TEST_F(CharacterTest, WalkingOffALedgeFalls) {
  add(w, test::box({0, 0.5f, 0}, {1, 0.5f, 1}));  // a 1 m high block
  ControllerId c = spawn({0, 1.01f, 0});
  w.move(c, {0, -0.1f, 0}, kDt);
  ASSERT_TRUE(w.is_grounded(c));
  for (int i = 0; i < 10; ++i) w.move(c, {0, -0.01f, 0.2f}, kDt);
  EXPECT_FALSE(w.is_grounded(c));
  EXPECT_GT(w.character_position(c).y, 0.5f) << "no snap down a drop higher than a step";
}

TEST_F(CharacterTest, HitsTheCeiling) {
  add(w, test::box({0, 3, 0}, {5, 0.5f, 5}));  // underside at 2.5, the head at 2
  ControllerId c = spawn({0, 0.01f, 0});
  CollisionFlags f = w.move(c, {0, 1, 0}, kDt);
  EXPECT_TRUE(f.above);
  EXPECT_NEAR(w.character_position(c).y, 0.5f, 0.02f);
  EXPECT_FALSE(w.is_grounded(c));
}

TEST_F(CharacterTest, LongFallInOneMoveLandsOnTheGround) {
  ControllerId c = spawn({3, 200, 3});
  CollisionFlags f = w.move(c, {0, -1000, 0}, kDt);
  EXPECT_TRUE(f.below);
  EXPECT_TRUE(w.is_grounded(c));
  EXPECT_NEAR(w.character_position(c).y, 0, 0.02f);
}

TEST_F(CharacterTest, PushedOutOfWhatItWasPutInside) {
  add(w, test::box({0, 2, 3.5f}, {5, 2, 0.5f}));  // face at z = 3
  ControllerId c = spawn({0, 0.01f, 0});
  ASSERT_TRUE(w.set_character_position(c, {0, 0.01f, 2.8f}));
  w.move(c, {0, -0.05f, 0}, kDt);
  Vec3 p = w.character_position(c);
  EXPECT_LE(p.z, 2.5f);
  EXPECT_GT(p.z, 2.4f);
  // And then moves freely away.
  w.move(c, {0, -0.05f, -1}, kDt);
  EXPECT_LT(w.character_position(c).z, 1.6f);
}

// An animal's hit zones ride on its bones inside its capsule. Met from inside they shoved
// the capsule about every frame, sideways while it stood still and down through the ground.
TEST_F(CharacterTest, PassesThroughItsOwnPartsButNotAnotherOwners) {
  struct Case {
    uint64_t zone_owner;
    bool stays_put;
  };
  for (Case k : {Case{7, true}, Case{8, false}, Case{0, false}}) {
    PhysicsWorld world;
    add(world, test::box({0, -0.5f, 0}, {50, 0.5f, 50}));
    CharacterDesc d;
    d.position = {0, 0.01f, 0};
    d.center = {0, 1, 0};
    d.radius = 0.5f;
    d.height = 2;
    d.owner = 7;
    ControllerId c = add(world, d);
    // A zone box bigger than the capsule around its middle, off centre as bones are.
    ColliderDesc zone = test::box({0.1f, 1.1f, 0.2f}, {0.7f, 0.8f, 1.2f});
    zone.owner = k.zone_owner;
    add(world, zone);
    for (int i = 0; i < 30; ++i) world.move(c, {0, -0.05f, 0}, kDt);
    Vec3 p = world.character_position(c);
    if (k.stays_put) {
      EXPECT_NEAR(p.x, 0, 1e-4f);
      EXPECT_NEAR(p.z, 0, 1e-4f);
      EXPECT_NEAR(p.y, 0, 0.02f);
      EXPECT_TRUE(world.is_grounded(c));
      // Walking carries it across its own zone as if the zone were not there.
      world.move(c, {0, -0.05f, 1}, kDt);
      EXPECT_NEAR(world.character_position(c).z, 1, 0.02f);
    } else {
      EXPECT_GT(distance(p, Vec3{0, 0, 0}), 0.3f) << "owner " << k.zone_owner << ": a stranger's box pushes it out";
    }
  }
}

TEST_F(CharacterTest, ACapsuleSunkIntoTerrainComesBackUp) {
  PhysicsWorld world;
  ColliderDesc ground;
  ground.shape = ShapeType::heightfield;
  ground.columns = ground.rows = 5;
  ground.heights.assign(25, 0.0f);
  ground.cell_size_x = ground.cell_size_z = 10;
  ground.pose = {{-20, 0, -20}, {}};
  add(world, ground);
  CharacterDesc d;
  d.center = {0, 1, 0};
  d.radius = 0.5f;
  d.height = 2;
  d.position = {0, -1.3f, 0};  // its middle 0.3 m under the surface
  ControllerId c = add(world, d);
  for (int i = 0; i < 10; ++i) world.move(c, {0, -0.05f, 0}, kDt);
  EXPECT_NEAR(world.character_position(c).y, 0, 0.05f);
  EXPECT_TRUE(world.is_grounded(c));
}

TEST_F(CharacterTest, VelocityIsTheMotionMadeOverDt) {
  add(w, test::box({0, 2, 1.5f}, {5, 2, 0.5f}));  // face at z = 1
  ControllerId c = spawn({0, 0.01f, 0});
  w.move(c, {0, -0.05f, 0}, kDt);
  w.move(c, {0.1f, 0, 0}, kDt);
  EXPECT_NEAR(w.character_velocity(c).x, 5, 0.01f);
  EXPECT_NEAR(w.character_velocity(c).y, 0, 0.01f);
  // Blocked motion is not velocity.
  Vec3 before = w.character_position(c);
  w.move(c, {0, 0, 2}, kDt);
  EXPECT_NEAR(w.character_velocity(c).z, (w.character_position(c).z - before.z) / kDt, 1e-3f);
  EXPECT_LT(w.character_velocity(c).z, 26);
}

TEST_F(CharacterTest, DisabledControllerDoesNotMove) {
  ControllerId c = spawn({0, 0.01f, 0});
  ASSERT_TRUE(w.set_character_enabled(c, false));
  EXPECT_FALSE(w.move(c, {1, -1, 0}, kDt).any());
  EXPECT_NEAR(w.character_position(c).x, 0, 1e-6f);
  EXPECT_NEAR(w.character_position(c).y, 0.01f, 1e-6f);
  ASSERT_TRUE(w.set_character_enabled(c, true));
  w.move(c, {1, -1, 0}, kDt);
  EXPECT_NEAR(w.character_position(c).x, 1, 0.02f);
}

TEST_F(CharacterTest, DynamicBodyLandsOnTheCharacter) {
  ControllerId c = spawn({0, 0.01f, 0});
  BodyId crate = add(w, test::body_at({0, 4, 0}));
  add(w, test::attached(test::box({0, 4, 0}, {0.2f, 0.2f, 0.2f}), crate));
  test::steps(w, 150);
  EXPECT_NEAR(w.body_pose(crate)->position.y, 2.01f + 0.2f, 0.03f);
  // Walking away lets it fall.
  for (int i = 0; i < 10; ++i) w.move(c, {0.2f, -0.05f, 0}, kDt);
  test::steps(w, 100);
  EXPECT_NEAR(w.body_pose(crate)->position.y, 0.2f, 0.03f);
}

}  // namespace
}  // namespace tl
