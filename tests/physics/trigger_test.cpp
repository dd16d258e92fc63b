/*
 * Checks when a trigger collider reports that something has entered it, and what the report says
 * about both sides. Stepping the world finds the overlaps and queues an entry for each new one;
 * take_trigger_entries hands the queue over and empties it. Tests therefore place something, step,
 * take the entries and count them, and what is taken in one phase does not show up in the next.
 * The fixture's world and trigger are shared by the plain tests and by those run once per kind of
 * visitor.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/physics/physics_helpers.h"

namespace tl {
namespace {

using test::add;

// A 2 m trigger cube at the origin, something that can be put inside it or 10 m away,
// and no gravity so nothing drifts between placements.
class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.set_gravity({0, 0, 0});
    ColliderDesc d = test::trigger_box({0, 0, 0}, {1, 1, 1});
    d.user_id = 100;
    zone = add(w, d);
  }
  // Collects what all the steps queued, not just the last one, so a single entry after five steps
  // means the overlap was reported once and not once per step.
  std::vector<TriggerEvent> entries_after(int steps) {
    test::steps(w, steps);
    return w.take_trigger_entries();
  }
  PhysicsWorld w;
  ColliderId zone{};
};

struct Visitor {
  const char* name;
  // Creates the visitor outside the trigger and returns how to place it; also names the
  // collider id (or character) an entry must report.
  std::function<std::function<void(bool inside)>(PhysicsWorld&, ColliderRef&)> make;
};

// TriggerTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TriggerVisitorTest : public TriggerTest, public ::testing::WithParamInterface<Visitor> {};

TEST_P(TriggerVisitorTest, EntryOnceUntilItLeavesAndComesBack) {
  // The visitor fills in just the fields that apply to it. The rest keep their defaults, so the
  // checks below also prove that a plain collider reports no body or character.
  ColliderRef expected;
  auto place = GetParam().make(w, expected);
  place(true);
  auto first = entries_after(5);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].trigger.id, zone);
  EXPECT_EQ(first[0].trigger.user_id, 100u);
  EXPECT_TRUE(first[0].trigger.is_trigger);
  EXPECT_EQ(first[0].other.id, expected.id);
  EXPECT_EQ(first[0].other.body, expected.body);
  EXPECT_EQ(first[0].other.character, expected.character);
  EXPECT_EQ(first[0].other.user_id, expected.user_id);

  EXPECT_TRUE(entries_after(5).empty()) << "staying inside enters once";
  place(false);
  EXPECT_TRUE(entries_after(3).empty());
  place(true);
  EXPECT_EQ(entries_after(3).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TriggerVisitorTest,
    ::testing::Values(
        Visitor{"static_collider",
                [](PhysicsWorld& w, ColliderRef& e) {
                  ColliderDesc d = test::box({10, 0, 0}, {0.3f, 0.3f, 0.3f});
                  d.user_id = 7;
                  ColliderId id = add(w, d);
                  e.id = id;
                  e.user_id = 7;
                  // The returned function outlives this call, so it holds the id by value. The
                  // world is held by reference and belongs to the fixture, which lives until the
                  // test ends.
                  return std::function<void(bool)>([&w, id](bool in) {
                    w.set_pose(id, {{in ? 0.5f : 10.0f, 0, 0}, {}});
                  });
                }},
        Visitor{"dynamic_body",
                [](PhysicsWorld& w, ColliderRef& e) {
                  BodyId b = add(w, test::body_at({10, 0, 0}));
                  ColliderDesc d = test::attached(test::sphere({10, 0, 0}, 0.2f), b);
                  d.user_id = 8;
                  e.id = add(w, d);
                  e.body = b;
                  e.user_id = 8;
                  return std::function<void(bool)>([&w, b](bool in) {
                    w.set_body_pose(b, {{in ? 0.0f : 10.0f, 0, 0}, {}});
                  });
                }},
        Visitor{"kinematic_body",
                [](PhysicsWorld& w, ColliderRef& e) {
                  BodyId b = add(w, test::body_at({10, 0, 0}, 1, true));
                  ColliderDesc d = test::attached(test::box({10, 0, 0}, {0.2f, 0.2f, 0.2f}), b);
                  d.user_id = 9;
                  e.id = add(w, d);
                  e.body = b;
                  e.user_id = 9;
                  // At x = 0.9 the box spans 0.7 to 1.1, across the trigger's face at 1, so
                  // partial overlap must count as entering.
                  return std::function<void(bool)>([&w, b](bool in) {
                    w.set_body_pose(b, {{in ? 0.9f : 10.0f, 0, 0}, {}});
                  });
                }},
        Visitor{"character",
                [](PhysicsWorld& w, ColliderRef& e) {
                  CharacterDesc d;
                  d.position = {10, 0, 0};
                  d.radius = 0.3f;
                  d.height = 1.8f;
                  d.user_id = 10;
                  ControllerId c = add(w, d);
                  e.character = c;
                  e.user_id = 10;
                  // Walks in and out, as a player would.
                  return std::function<void(bool)>([&w, c](bool in) {
                    float to = in ? 0.0f : 10.0f;
                    // The move is a displacement, so it is worked out from the present position:
                    // from 10 to 0 it is -10. A walk that stopped short would be made up by the
                    // next one.
                    w.move(c, {to - w.character_position(c).x, 0, 0}, 0.02f);
                  });
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TriggerTest, DisablingAndEnablingTheTriggerWhileOverlappingEntersAgain) {
  CharacterDesc d;
  d.position = {0, 0, 0};
  d.radius = 0.3f;
  d.height = 1.8f;
  ControllerId player = add(w, d);
  ASSERT_EQ(entries_after(1).size(), 1u);
  // A bite collider switched on for each attack.
  for (int attack = 0; attack < 3; ++attack) {
    // The player stays where it is throughout. Switching the trigger off has to forget the
    // overlap, or switching it on again would look like staying inside and report nothing.
    w.set_enabled(zone, false);
    EXPECT_TRUE(entries_after(2).empty());
    w.set_enabled(zone, true);
    auto e = entries_after(2);
    ASSERT_EQ(e.size(), 1u) << "attack " << attack;
    EXPECT_EQ(e[0].other.character, player);
  }
}

TEST_F(TriggerTest, SleepingBodyInsideDoesNotEnterAgain) {
  w.set_gravity({0, -9.81f, 0});
  add(w, test::box({0, -1.5f, 0}, {5, 0.5f, 5}));  // floor through the trigger's bottom half
  BodyId b = add(w, test::body_at({0, 0.5f, 0}));
  add(w, test::attached(test::box({0, 0.5f, 0}, {0.2f, 0.2f, 0.2f}), b));
  std::vector<TriggerEvent> all;
  for (int i = 0; i < 400; ++i) {
    w.step(0.02f);
    // Other colliders can enter too: the floor's top, at y = -1, is level with the trigger's lower
    // face. Counting by body leaves the crate alone, which comes to rest at about y = -0.8, still
    // inside the trigger.
    for (const TriggerEvent& e : w.take_trigger_entries())
      if (e.other.body == b) all.push_back(e);
  }
  EXPECT_TRUE(w.is_sleeping(b));
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(TriggerTest, StaticColliderAlreadyInsideEntersOnTheFirstStep) {
  ColliderId rock = add(w, test::box({0.5f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}));
  auto e = entries_after(1);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].other.id, rock);
  EXPECT_TRUE(entries_after(3).empty());
}

TEST_F(TriggerTest, TriggerOnABodyFollowsItAndIgnoresItsOwnBody) {
  BodyId dog = add(w, test::body_at({20, 0, 0}, 1, true));
  add(w, test::attached(test::box({20, 0, 0}, {0.5f, 0.5f, 0.5f}), dog));
  ColliderDesc bite = test::attached(test::trigger_box({20, 0, 1}, {0.3f, 0.3f, 0.3f}), dog);
  bite.user_id = 55;
  ColliderId jaw = add(w, bite);
  CharacterDesc d;
  d.position = {30, 0, 1};
  d.radius = 0.3f;
  d.height = 1.8f;
  ControllerId player = add(w, d);

  auto e = entries_after(3);
  for (const TriggerEvent& t : e) EXPECT_NE(t.trigger.id, jaw) << "the jaw met its own body or nothing";

  w.set_body_pose(dog, {{30, 0, 0}, {}});
  // Read before the next step: moving the body must carry its trigger along at once. The jaw keeps
  // its offset of 1 in z and lands at (30, 0, 1), where the player stands.
  auto bounds = w.world_bounds(jaw);
  ASSERT_TRUE(bounds);
  EXPECT_NEAR(bounds->center.x, 30, 1e-4f);
  e = entries_after(2);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].trigger.id, jaw);
  EXPECT_EQ(e[0].trigger.body, dog);
  EXPECT_EQ(e[0].other.character, player);
}

// The step queues the rock's entry and the rock is removed before anyone takes it. Removal has to
// drop the queued entry too, or the caller would be given the id of a collider that no longer
// exists.
TEST_F(TriggerTest, RemovedColliderLeavesNoPendingEntry) {
  ColliderId rock = add(w, test::box({0.5f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}));
  w.step(0.02f);
  ASSERT_TRUE(w.remove_collider(rock));
  EXPECT_TRUE(w.take_trigger_entries().empty());
}

}  // namespace
}  // namespace tl
