// Wandering animals: random destinations on a character controller, and waypoint paths.
#include <gtest/gtest.h>

#include <set>

#include "level/Enemy.h"
#include "level/Waypoints.h"
#include "platform/core/Animation.h"
#include "tests/level/animals_arena.h"

namespace {

using animals_test::Arena;

struct EnemyTest : ::testing::Test {
  Arena a;
  tl::Object* animal = nullptr;
  Enemy* enemy = nullptr;
  tl::Animation* anim = nullptr;
  void make(tl::Vec3 at) {
    animal = &a.scene().create("Boar");
    animal->set_position(at);
    auto& cc = animal->add<tl::CharacterController>();
    cc.radius = 0.3f;
    cc.height = 0.9f;
    // The centre is at half the height, which puts the capsule's bottom at the object's origin.
    // That is why a resting animal is expected near y = 0 in the tests below.
    cc.center = {0, 0.45f, 0};
    anim = &animal->add<tl::Animation>();
    // The clips are empty; their names are what the tests compare.
    for (const char* n : {"Run", "Idle"}) {
      auto c = std::make_shared<tl::AnimationClip>();
      c->name = n;
      c->wrap = tl::WrapMode::Loop;
      anim->add_clip(c);
    }
    // With automatic play off, the current clip reflects what the Enemy chose to play.
    anim->play_automatically = false;
    // Enemy comes last, so the controller and the clips are already in place when it starts.
    enemy = &animal->add<Enemy>();
  }
};

TEST_F(EnemyTest, DestinationsStayInsideTheSquareWhereverTheAnimalIs) {
  // The animal stands far from the centre on purpose: destinations drawn relative to it would
  // leave the square of -200 to 199.
  make({50, 0.05f, -50});
  a.frames(1);
  std::set<int> xs, zs, states;
  int lo = 1000, hi = -1000;
  // There are 400 possible whole numbers, and 4000 decisions draw 8000 coordinates. If all are
  // equally likely, a given end value is missed with odds of about two in a billion, so both ends
  // can be demanded below.
  for (int i = 0; i < 4000; ++i) {
    enemy->timethink = 0;  // a decision every frame
    a.frames(1);
    const tl::Vec3 t = enemy->targetPosition;
    ASSERT_EQ(t.x, std::floor(t.x));
    ASSERT_GE(t.x, -200);
    ASSERT_LE(t.x, 199);
    ASSERT_GE(t.z, -200);
    ASSERT_LE(t.z, 199);
    ASSERT_GE(enemy->timethink, 100);
    ASSERT_LE(enemy->timethink, 499);
    lo = std::min({lo, static_cast<int>(t.x), static_cast<int>(t.z)});
    hi = std::max({hi, static_cast<int>(t.x), static_cast<int>(t.z)});
    states.insert(enemy->state);
  }
  EXPECT_EQ(lo, -200);
  EXPECT_EQ(hi, 199);
  EXPECT_EQ(states, (std::set<int>{0, 1}));
}

TEST_F(EnemyTest, ThinksAgainOnlyWhenItsFramesAreUsedUp) {
  make({3, 0.05f, 3});
  a.frames(2);
  const tl::Vec3 first = enemy->targetPosition;
  // A decision lasts at least 100 frames, so the five frames that follow cannot use it up and
  // trigger a new one.
  const int left = enemy->timethink;
  a.frames(5);
  EXPECT_EQ(enemy->timethink, left - 5);
  EXPECT_EQ(enemy->targetPosition.x, first.x);
  EXPECT_EQ(enemy->targetPosition.z, first.z);
}

TEST_F(EnemyTest, RunsTowardItsDestinationAndIdlesInPlace) {
  make({0, 0.02f, 5});
  a.frames(1);
  // The large count keeps the animal from deciding again, so the state and destination set here
  // hold for the whole test. The frame before it lets the first decision pass, which would
  // otherwise replace them.
  enemy->timethink = 100000;
  enemy->state = 0;
  // The destination shares the animal's z of 5, so a straight run changes x alone and any drift
  // shows in z.
  enemy->targetPosition = {40, 0, 5};
  a.frames(120);
  const tl::Vec3 p = animal->position();
  EXPECT_GT(p.x, 4.0f) << "runs along +x";
  EXPECT_NEAR(p.z, 5, 0.5f);
  EXPECT_GT(tl::dot(animal->forward(), {1, 0, 0}), 0.95f) << "turned toward the destination";
  EXPECT_EQ(anim->current(), "Run");

  enemy->state = 1;
  // The change to idling gets two frames to take effect before the resting position is sampled.
  a.frames(2);
  const tl::Vec3 still = animal->position();
  a.frames(30);
  EXPECT_NEAR(tl::distance(animal->position(), still), 0, 0.05f);
  EXPECT_EQ(enemy->moveDirection.x, 0);
  EXPECT_EQ(enemy->moveDirection.z, 0);
  EXPECT_EQ(anim->current(), "Idle");
}

TEST_F(EnemyTest, FallsUnderGravityUntilTheGroundStopsIt) {
  make({5, 6, 5});  // clear of the player at the origin
  a.frames(1);
  enemy->timethink = 100000;
  enemy->state = 1;
  a.frames(3);
  EXPECT_FALSE(enemy->isGrounded);
  EXPECT_LT(enemy->fallvelocity, 0);
  EXPECT_LT(animal->position().y, 6);
  ASSERT_TRUE(a.run_until([&] { return enemy->isGrounded; }, 3));
  a.frames(10);
  EXPECT_NEAR(animal->position().y, 0, 0.15f) << "rests on the ground";
  // The speed is compared with itself ten frames later, not with zero: it may keep a leftover
  // value on the ground but must not grow.
  const float fall = enemy->fallvelocity;
  a.frames(10);
  EXPECT_EQ(enemy->fallvelocity, fall) << "no more gravity while grounded";
}

// The hunt's animals carry hit-zone boxes on their bones, bigger than their capsule. The
// capsule must neither be shoved about by them nor sink through the ground, whether the
// zone was made before or after the controller.
TEST_F(EnemyTest, ItsOwnHitZonesNeitherShoveNorSinkIt) {
  // Each order gets a fresh arena, so nothing left from the first deer can affect the second.
  for (bool zone_first : {false, true}) {
    Arena arena;
    tl::Object& deer = arena.scene().create("Deer");
    deer.set_position({4, 0.02f, 4});
    tl::Object& spine = arena.scene().create("Spine", &deer);
    // With the box below, the zone spans 0.10 to 1.00 m in height and reaches past the 0.2 m
    // capsule on all sides, so the two overlap heavily. Without that overlap the test would show
    // nothing.
    spine.local_position = {0.05f, 0.55f, 0.1f};
    auto zone = [&] { tl::add_box_collider(spine, {0.6f, 0.9f, 1.4f}); };
    if (zone_first) {
      zone();
      arena.frames(2);  // the zone is in the world before the deer can move
    }
    auto& cc = deer.add<tl::CharacterController>();
    cc.radius = 0.2f;
    cc.height = 0.9f;
    cc.center = {0, 0.45f, 0};
    if (!zone_first) zone();
    auto& en = deer.add<Enemy>();
    arena.frames(1);
    en.timethink = 100000;
    en.state = 1;
    // In four seconds of idling even a small push per frame would add up to more than the
    // centimetre allowed.
    arena.frames(240);
    const tl::Vec3 p = deer.position();
    EXPECT_NEAR(p.x, 4, 0.01f) << (zone_first ? "zone first" : "controller first");
    EXPECT_NEAR(p.z, 4, 0.01f);
    EXPECT_NEAR(p.y, 0, 0.05f);
    EXPECT_TRUE(en.isGrounded);
    // The deer must have stayed up by itself, not by being put back after falling through.
    EXPECT_FALSE(en.rescued);
  }
}

TEST_F(EnemyTest, UnderTheWorldItIsPutBackOnTheGroundAndLoggedOnce) {
  make({8, 0.02f, 8});
  a.frames(1);
  enemy->timethink = 100000;
  enemy->state = 1;
  a.frames(30);
  ASSERT_TRUE(enemy->isGrounded);
  for (int fall = 0; fall < 2; ++fall) {
    animal->set_position({8, -30, 8});  // under the arena's floor, nothing below
    // Both conditions are needed. The check runs once before any frame, when isGrounded still
    // holds its value from before the drop, so the height has to confirm the return.
    ASSERT_TRUE(a.run_until([&] { return enemy->isGrounded && animal->position().y > -1; }, 1)) << "fall " << fall;
    EXPECT_NEAR(animal->position().y, 0, 0.1f);
    EXPECT_NEAR(animal->position().x, 8, 0.01f);
    EXPECT_GT(enemy->fallvelocity, -10) << "the fall does not go on";
    EXPECT_TRUE(enemy->rescued);
  }
  int lines = 0;
  for (const std::string& l : a.e.log_lines()) lines += l.find("fell under the ground") != std::string::npos;
  // Two falls leave one line: the second rescue works just as the first but is not logged again.
  EXPECT_EQ(lines, 1);
}

TEST_F(EnemyTest, WithoutAColliderItIsNeverGrounded) {
  tl::Object& ghost = a.scene().create("Ghost");
  auto& en = ghost.add<Enemy>();
  a.frames(3);
  EXPECT_FALSE(en.GroundChecking());
  EXPECT_FALSE(en.isGrounded);
  EXPECT_EQ(en.Myself.get(), &ghost) << "Myself defaults to the own object";
}

struct WaypointsTest : ::testing::Test {
  Arena a;
  std::vector<tl::Ref<tl::Object>> points;
  // Points are appended in the order given, so their positions in the list are the indices the
  // tests compare with current.
  void ring(std::initializer_list<tl::Vec3> at) {
    for (tl::Vec3 p : at) {
      tl::Object& o = a.scene().create("WP");
      o.set_position(p);
      points.emplace_back(&o);
    }
  }
};

TEST_F(WaypointsTest, MovesStraightAtItsSpeedAndPicksAnyWaypointOnArrival) {
  ring({{10, 0, 0}, {0, 0, 10}, {-10, 0, 0}});
  tl::Object& bird = a.scene().create("Bird");
  auto& wp = bird.add<Waypoints>();
  wp.waypoints = points;
  wp.speed = 6;
  a.frames(1);
  const float step = 6.0f / 60;
  // One frame covers 6/60 = 0.1 m toward waypoint 0 on the x axis; eleven frames make 1.1 m.
  EXPECT_NEAR(bird.position().x, step, 1e-4);
  a.frames(10);
  EXPECT_NEAR(bird.position().x, 11 * step, 1e-4);
  EXPECT_EQ(bird.position().y, 0);
  EXPECT_EQ(wp.current, 0);

  // Every waypoint gets chosen over a few dozen legs, and the bird only ever heads
  // straight for the current one.
  std::set<int> chosen;
  // The longest leg is 20 m, or 200 frames, so the limit allows at least about a hundred legs. The
  // loop ends as soon as all three waypoints have been seen.
  for (int i = 0; i < 20000 && chosen.size() < 3; ++i) {
    const tl::Vec3 before = bird.position();
    a.frames(1);
    ASSERT_TRUE(wp.current >= 0 && wp.current < 3);
    const tl::Vec3 moved = bird.position() - before;
    // The line runs from the position before the frame to the waypoint current after it, so on
    // arrival the bird must already move toward the new one in that same frame.
    const tl::Vec3 to = points[wp.current]->position() - before;
    // A move of almost nothing has no meaningful direction, so it is not normalized.
    if (moved.length() > 1e-4f) {
      ASSERT_GT(tl::dot(moved.normalized(), to.normalized()), 0.999f);
    }
    ASSERT_LE(moved.length(), step + 1e-4f);
    chosen.insert(wp.current);
  }
  EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(WaypointsTest, ArrivalIsWithinTheRadius) {
  ring({{0, 0, 3}, {0, 0, -30}});
  tl::Object& boat = a.scene().create("Boat");
  auto& wp = boat.add<Waypoints>();
  wp.waypoints = points;
  wp.speed = 0;  // standing still: only the arrival test acts
  wp.WPradius = 3.5f;
  // If both waypoints are equally likely, missing the far one for 200 frames in a row is
  // practically impossible.
  a.frames(200);
  // Inside waypoint 0's radius it draws again every frame until it draws the far one,
  // which it never reaches at speed 0.
  EXPECT_EQ(wp.current, 1);
  wp.WPradius = 2.5f;
  wp.current = 0;
  a.frames(50);
  EXPECT_EQ(wp.current, 0) << "3 m away is outside a 2.5 m radius";
}

TEST_F(WaypointsTest, NoWaypointsIsHarmless) {
  tl::Object& o = a.scene().create("Lonely");
  o.set_position({1, 2, 3});
  auto& wp = o.add<Waypoints>();
  wp.speed = 5;
  // The index is past the end of an empty list, and stays so for the one-point list assigned
  // later.
  wp.current = 4;
  a.frames(5);
  EXPECT_EQ(o.position(), (tl::Vec3{1, 2, 3}));
  ring({{9, 2, 3}});
  wp.waypoints = points;  // an index past the end starts over at the first
  a.frames(1);
  EXPECT_EQ(wp.current, 0);
  EXPECT_GT(o.position().x, 1);
}

}  // namespace
