/*
 * Checks what rays report: the nearest hit from ray_cast and the full list from ray_cast_all, over
 * boxes, compound bodies, character capsules and a heightfield. The tests place shapes at known
 * positions, so expected distances follow from centre minus half extent or radius. None of them
 * steps the world, so additions, moves, toggles and removals have to be visible to the very next
 * query. Masks, trigger inclusion, length limits and malformed input are covered the same way,
 * mostly by comparing ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/physics/physics_helpers.h"

namespace tl {
namespace {

using test::add;

// The aim ray's mask: every layer but 2, 4, 26, 27 and 29.
constexpr int32_t kIgnoreWalkThru = -738197525;

// The mask's complement is 738197524 = 2^29 + 2^27 + 2^26 + 2^4 + 2^2, which gives the five layers
// expected to be skipped.
struct MaskCase {
  int front_layer;
  bool skipped;
};

class LayerMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LayerMaskTest, MaskedLayerIsSeenThroughToWhatLiesBehind) {
  PhysicsWorld w;
  ColliderId front = add(w, test::box({0, 0, 5}, {2, 2, 0.1f}, GetParam().front_layer));
  ColliderId back = add(w, test::box({0, 0, 10}, {2, 2, 0.1f}, 0));

  auto hit = w.ray_cast({0, 0, 0}, {0, 0, 1}, 2000, uint32_t(kIgnoreWalkThru));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.id, GetParam().skipped ? back : front);
  // Near faces lie at centre minus half depth: 5 - 0.1 = 4.9 for the front box and 10 - 0.1 = 9.9
  // for the back one. The back box is on layer 0, which the mask keeps.
  float face = GetParam().skipped ? 9.9f : 4.9f;
  EXPECT_NEAR(hit->distance, face, 1e-3f);
  EXPECT_NEAR(hit->point.z, face, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-3f);

  auto all = w.ray_cast_all({0, 0, 0}, {0, 0, 1}, 2000, uint32_t(kIgnoreWalkThru));
  EXPECT_EQ(all.size(), GetParam().skipped ? 1u : 2u);
}

// Layers 3, 25 and 28 sit right beside masked ones, so a mask shifted by one bit fails. Layer 31
// is the sign bit of the signed constant and must survive the cast to uint32_t.
INSTANTIATE_TEST_SUITE_P(AimMask, LayerMaskTest,
                         ::testing::Values(MaskCase{2, true}, MaskCase{4, true}, MaskCase{26, true},
                                           MaskCase{27, true}, MaskCase{29, true}, MaskCase{0, false},
                                           MaskCase{3, false}, MaskCase{25, false}, MaskCase{28, false},
                                           MaskCase{31, false}));

// An animal: one kinematic body, a body box with a heart sphere inside it, and a
// walk-through collider on layer 26 in front.
class AnimalBodyTest : public ::testing::Test {
 protected:
  // Along the line y = 1 from z = 0 a ray meets the shield at 18.4, the body box at 19.0 and the
  // heart at 19.8. Keep the order of the adds: a test below compares sorted ids with body, heart,
  // shield, which needs ids that grow in that order.
  void SetUp() override {
    animal = add(w, test::body_at({0, 1, 20}, 60, true));
    ColliderDesc b = test::attached(test::box({0, 1, 20}, {0.5f, 0.5f, 1.0f}), animal);
    b.user_id = 1;
    body = add(w, b);
    ColliderDesc h = test::attached(test::sphere({0, 1, 20}, 0.2f), animal);
    h.user_id = 2;
    heart = add(w, h);
    ColliderDesc s = test::attached(test::box({0, 1, 18.5f}, {0.5f, 0.5f, 0.1f}, 26), animal);
    s.user_id = 3;
    shield = add(w, s);
  }
  PhysicsWorld w;
  BodyId animal{};
  ColliderId body{}, heart{}, shield{};
};

// The heart is wholly enclosed by the body box, yet must be listed. Its distance is 20 - 0.2 =
// 19.8. Ids are sorted first, so the test does not depend on the order of the hits.
TEST_F(AnimalBodyTest, AllHitsRayReportsEveryColliderOfTheBody) {
  auto hits = w.ray_cast_all({0, 1, 0}, {0, 0, 1}, 2000);
  std::vector<ColliderId> ids;
  for (const RayHit& h : hits) {
    EXPECT_EQ(h.collider.body, animal);
    ids.push_back(h.collider.id);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<ColliderId>{body, heart, shield}));
  for (const RayHit& h : hits) {
    if (h.collider.id == heart) {
      EXPECT_EQ(h.collider.user_id, 2u);
      EXPECT_NEAR(h.distance, 19.8f, 1e-3f);
    }
  }
}

// All three colliders share one body, but only the shield is on a masked layer. Filtering by body
// would lose either all or none of them; the expected result is the box behind, at 20 - 1 = 19.0.
TEST_F(AnimalBodyTest, MaskIsTestedPerChildCollider) {
  auto first = w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->collider.id, shield);

  auto masked = w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000, uint32_t(kIgnoreWalkThru));
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider.id, body);
  EXPECT_EQ(masked->collider.user_id, 1u);
  EXPECT_NEAR(masked->distance, 19.0f, 1e-3f);
}

TEST_F(AnimalBodyTest, MovingTheKinematicBodyMovesItsCollidersForRaysAtOnce) {
  ASSERT_TRUE(w.set_body_pose(animal, {{10, 1, 20}, {}}));
  // The box now spans x from 9.5 to 10.5, so the old line must be empty without a step in between.
  EXPECT_FALSE(w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000));
  auto hit = w.ray_cast({10, 1, 0}, {0, 0, 1}, 2000, uint32_t(kIgnoreWalkThru));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.id, body);
  auto bounds = w.world_bounds(heart);
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->center.x, 10, 1e-4f);
}

TEST_F(AnimalBodyTest, DisabledChildIsNotHitAndComesBack) {
  ASSERT_TRUE(w.set_enabled(shield, false));
  auto hit = w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.id, body);
  for (const RayHit& h : w.ray_cast_all({0, 1, 0}, {0, 0, 1}, 2000)) EXPECT_NE(h.collider.id, shield);

  ASSERT_TRUE(w.set_enabled(shield, true));
  hit = w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.id, shield);
}

// After the body goes, the ids of its colliders are stale. Using one, or the body's own id, must
// return false.
TEST_F(AnimalBodyTest, RemovingTheBodyRemovesItsColliders) {
  ASSERT_TRUE(w.remove_body(animal));
  EXPECT_FALSE(w.ray_cast({0, 1, 0}, {0, 0, 1}, 2000));
  EXPECT_FALSE(w.remove_collider(heart));
  EXPECT_FALSE(w.set_body_pose(animal, {}));
}

TEST(RayQueryTest, DisabledStandaloneColliderIsNotHit) {
  PhysicsWorld w;
  ColliderId wall = add(w, test::box({0, 0, 5}, {1, 1, 0.1f}));
  ASSERT_TRUE(w.set_enabled(wall, false));
  EXPECT_FALSE(w.ray_cast({0, 0, 0}, {0, 0, 1}, 100));
  EXPECT_TRUE(w.ray_cast_all({0, 0, 0}, {0, 0, 1}, 100).empty());
  ASSERT_TRUE(w.set_enabled(wall, true));
  EXPECT_TRUE(w.ray_cast({0, 0, 0}, {0, 0, 1}, 100));
}

struct LengthCase {
  float max_distance;
  bool hits;
};

class RayLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The direction has length 3. If it scaled the limit, 9.98 would reach 29.94 m and wrongly hit the
// face at 10 m.
TEST_P(RayLengthTest, MaxDistanceIsHonoured) {
  PhysicsWorld w;
  add(w, test::box({0, 0, 10.5f}, {1, 1, 0.5f}));  // face at 10 m
  // Not a unit direction: the length is in metres all the same.
  EXPECT_EQ(w.ray_cast({0, 0, 0}, {0, 0, 3}, GetParam().max_distance).has_value(), GetParam().hits);
  EXPECT_EQ(w.ray_cast_all({0, 0, 0}, {0, 0, 3}, GetParam().max_distance).empty(), !GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RayLengthTest,
                         ::testing::Values(LengthCase{9.98f, false}, LengthCase{10.02f, true},
                                           LengthCase{std::numeric_limits<float>::infinity(), true}));

// The first box surrounds the origin of the ray, and neither its near nor its far face may count
// as a hit.
TEST(RayQueryTest, RayStartingInsideABoxReportsWhatLiesBeyond) {
  PhysicsWorld w;
  add(w, test::box({0, 0, 0}, {1, 1, 1}));
  ColliderId beyond = add(w, test::box({0, 0, 5}, {1, 1, 0.1f}));
  auto hit = w.ray_cast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.id, beyond);
}

TEST(RayQueryTest, TriggersAreHitOnlyWhenAsked) {
  PhysicsWorld w;
  ColliderId zone = add(w, test::trigger_box({0, 0, 3}, {1, 1, 1}));
  ColliderId wall = add(w, test::box({0, 0, 8}, {1, 1, 0.1f}));
  auto solid = w.ray_cast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->collider.id, wall);
  // Only the wall counts by default. With triggers included, the zone wins below because its face
  // at z = 2 is nearer than the wall's at 7.9.
  EXPECT_EQ(w.ray_cast_all({0, 0, 0}, {0, 0, 1}, 100).size(), 1u);

  auto with = w.ray_cast({0, 0, 0}, {0, 0, 1}, 100, kAllLayers, true);
  ASSERT_TRUE(with);
  EXPECT_EQ(with->collider.id, zone);
  EXPECT_TRUE(with->collider.is_trigger);
}

// From z = 15 a proper ray along +z would hit the second box at z = 19, so each miss is down to
// the one argument that is spoiled: zero direction, negative or NaN length, NaN origin, empty
// mask, NaN direction.
TEST(RayQueryTest, DegenerateRaysHitNothing) {
  PhysicsWorld w;
  add(w, test::box({0, 0, 0}, {10, 10, 10}));
  add(w, test::box({0, 0, 20}, {1, 1, 1}));
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(w.ray_cast({0, 0, 15}, {0, 0, 0}, 100));
  EXPECT_FALSE(w.ray_cast({0, 0, 15}, {0, 0, 1}, -1));
  EXPECT_FALSE(w.ray_cast({0, 0, 15}, {0, 0, 1}, nan));
  EXPECT_FALSE(w.ray_cast({nan, 0, 15}, {0, 0, 1}, 100));
  EXPECT_FALSE(w.ray_cast({0, 0, 15}, {0, 0, 1}, 100, 0));
  EXPECT_TRUE(w.ray_cast_all({0, 0, 15}, {0, nan, 1}, 100).empty());
}

// A character hit is identified by its character field, while the collider id stays none. The
// distance of 9.5 relies on the descriptor's default radius and centre, which are not set here.
TEST(RayQueryTest, RayHitsCharacterCapsule) {
  PhysicsWorld w;
  CharacterDesc d;
  d.position = {0, 1, 10};
  d.layer = 8;
  d.user_id = 77;
  ControllerId player = add(w, d);
  auto hit = w.ray_cast({0, 1, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.character, player);
  EXPECT_EQ(hit->collider.id, ColliderId::none);
  EXPECT_EQ(hit->collider.user_id, 77u);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_FALSE(w.ray_cast({0, 1, 0}, {0, 0, 1}, 100, ~(1u << 8)));
  ASSERT_TRUE(w.set_character_enabled(player, false));
  EXPECT_FALSE(w.ray_cast({0, 1, 0}, {0, 0, 1}, 100));
}

// A sloping heightfield whose corner is far from the world origin and whose heights are
// not centred on zero, so both of Bullet's centring offsets show if they are wrong.
class HeightfieldTest : public ::testing::Test {
 protected:
  // The grid spans (33 - 1) * 2 = 64 m by (17 - 1) * 3 = 48 m. Counts and cell sizes differ per
  // axis, so swapped axes show up.
  static constexpr int kColumns = 33, kRows = 17;
  static constexpr float kCellX = 2, kCellZ = 3;
  // A plane, so interpolation inside a cell gives the exact value whichever way the cell is split
  // into triangles.
  static float height(float x, float z) { return 3 + 0.1f * x + 0.05f * z; }

  void SetUp() override {
    ColliderDesc d;
    d.shape = ShapeType::heightfield;
    d.columns = kColumns;
    d.rows = kRows;
    d.cell_size_x = kCellX;
    d.cell_size_z = kCellZ;
    // Row by row with x running fastest: the sample for column c and row r is at index r * 33 + c.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) d.heights.push_back(height(c * kCellX, r * kCellZ));
    d.pose.position = origin;
    terrain = add(w, std::move(d));
  }
  PhysicsWorld w;
  Vec3 origin{100, 5, -50};
  ColliderId terrain{};
};

TEST_F(HeightfieldTest, RayDownHitsTheSampledHeight) {
  struct Probe {
    float x, z;
  };
  // Two probes lie 0.1 m from an edge and the last one exactly on a grid vertex. For (50.5, 40.1)
  // the height is 3 + 5.05 + 2.005 = 10.055, so the world y is 15.055.
  for (Probe p : {Probe{1.3f, 2.7f}, Probe{50.5f, 40.1f}, Probe{63.9f, 0.2f}, Probe{0.1f, 47.9f}, Probe{32, 24}}) {
    SCOPED_TRACE(testing::Message() << "local " << p.x << ", " << p.z);
    Vec3 above = origin + Vec3{p.x, 100, p.z};
    auto hit = w.ray_cast(above, {0, -1, 0}, 500);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.id, terrain);
    EXPECT_NEAR(hit->point.y, origin.y + height(p.x, p.z), 2e-3f);
    EXPECT_GT(hit->normal.y, 0.99f);
    auto all = w.ray_cast_all(above, {0, -1, 0}, 500);
    ASSERT_FALSE(all.empty());
    for (const RayHit& h : all) EXPECT_NEAR(h.point.y, origin.y + height(p.x, p.z), 2e-3f);
  }
}

TEST_F(HeightfieldTest, NothingOutsideTheGrid) {
  EXPECT_FALSE(w.ray_cast(origin + Vec3{-0.5f, 100, 10}, {0, -1, 0}, 500));
  EXPECT_FALSE(w.ray_cast(origin + Vec3{10, 100, 48.5f}, {0, -1, 0}, 500));
  auto bounds = w.world_bounds(terrain);
  ASSERT_TRUE(bounds);
  // The pose marks the grid's minimum corner, not its middle: x starts at 100 and z ends at -50 +
  // 48 = -2.
  EXPECT_NEAR(bounds->min().x, origin.x, 1e-3f);
  EXPECT_NEAR(bounds->max().z, origin.z + 48, 1e-3f);
}

// A collider moved by game code (a hit zone on a grazing animal) is met by rays where it is
// now, at once, and nowhere else, however far and however often it moved.
TEST(RayQueryTest, MovedColliderIsHitWhereItIsNowAtOnce) {
  struct Case {
    const char* name;
    std::vector<Pose> path;  // poses set one after another, without a step between
  };
  std::vector<Pose> swing, walk;
  for (int i = 0; i < 40; ++i) swing.push_back({{0.4f * std::sin(0.3f * static_cast<float>(i)), 0, 0}, {}});
  for (int i = 1; i <= 60; ++i) walk.push_back({{0.05f * static_cast<float>(i), 0, 0}, {}});
  const Case cases[] = {
      {"a nudge", {{{0.03f, 0, 0}, {}}}},
      {"to and fro", swing},
      {"walking off step by step", walk},
      {"a long way at once", {{{25, 3, 0}, {}}}},
      {"turned on end", {{{0.5f, 0, 0}, Quat::euler(0, 0, 90)}}},
      {"away and back", {{{30, 0, 0}, {}}, {{0, 0, 0}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsWorld w;
    const Vec3 half{1, 0.05f, 0.5f};  // a plank, 2 m along x
    ColliderId plank = add(w, test::box({0, 0, 0}, half));
    for (const Pose& p : c.path) ASSERT_TRUE(w.set_pose(plank, p));
    const Pose& at = c.path.back();
    // Its footprint along x and its top, for the two ways it lies here.
    const bool upright = std::fabs(at.rotation.z) > 0.1f;
    // The z component of the quaternion is about 0.71 after the quarter turn and 0 otherwise.
    // Upright, the half extents swap: reach is 0.05 and the top is at y = 1. Lying flat, reach is
    // 1 and the top is 0.05 above the position.
    const float reach = upright ? half.y : half.x, top = at.position.y + (upright ? half.x : half.y);
    // The scan covers old positions as well as the final one, so a plank still found where it used
    // to be fails the test.
    for (float x = -3; x <= 30; x += 0.1f) {
      const float off = std::fabs(x - at.position.x);
      if (std::fabs(off - reach) < 0.02f) continue;  // too close to an edge to say
      SCOPED_TRACE(testing::Message() << "x " << x);
      auto hit = w.ray_cast({x, 10, 0}, {0, -1, 0}, 20);
      ASSERT_EQ(hit.has_value(), off < reach);
      EXPECT_EQ(w.ray_cast_all({x, 10, 0}, {0, -1, 0}, 20).size(), off < reach ? 1u : 0u);
      if (hit) {
        EXPECT_NEAR(hit->point.y, top, 1e-3f);
      }
    }
  }
}

}  // namespace
}  // namespace tl
