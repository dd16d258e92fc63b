/*
 * Runs a random but repeatable mix of adds, removals, toggles, moves and teleports against one
 * world, so objects vanish while others still touch them. Each of the 400 rounds performs one of
 * nine operations, steps the world once, then reads back trigger entries and a vertical ray. Ids
 * of removed standalone colliders and characters pile up in two sets, and no later result may name
 * one of them. This also requires that the world does not hand a removed id out again during the
 * run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "tests/physics/physics_helpers.h"

namespace tl {
namespace {

using test::add;

// Objects come and go while they touch, ride on bodies and sit in trigger pairs: every
// removed id must vanish from rays and trigger entries, and nothing may touch freed memory
// (run under the sanitizer build to see the latter).
TEST(LifetimeTest, AddingRemovingAndTogglingWhileInContact) {
  PhysicsWorld w;
  add(w, test::box({0, -0.5f, 0}, {20, 0.5f, 20}));
  // The fixed seed repeats a failing run with the same standard library. Another library may turn
  // the same engine output into different floats, so the sequence is not portable.
  std::mt19937 rng(42);
  auto pick = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  std::vector<ColliderId> statics, zones;
  std::vector<BodyId> bodies;
  std::vector<ControllerId> people;
  std::set<uint32_t> gone_colliders;
  std::set<uint32_t> gone_characters;

  for (int round = 0; round < 400; ++round) {
    // Drawn every round, even for operations that ignore it. The 6 m square is small on purpose
    // for this test: with objects this size, overlaps are frequent.
    Vec3 at{pick(-3, 3), pick(0.2f, 2), pick(-3, 3)};
    switch (rng() % 9) {
      case 0: statics.push_back(add(w, test::box(at, {0.3f, 0.3f, 0.3f}))); break;
      case 1: zones.push_back(add(w, test::trigger_box(at, {1, 1, 1}))); break;
      case 2: {
        BodyId b = add(w, test::body_at(at, 1, rng() % 3 == 0));
        add(w, test::attached(test::box(at, {0.2f, 0.2f, 0.2f}), b));
        add(w, test::attached(test::sphere(at + Vec3{0, 0.3f, 0}, 0.1f), b));
        if (rng() % 2) add(w, test::attached(test::trigger_box(at, {0.5f, 0.5f, 0.5f}), b));
        bodies.push_back(b);
        break;
      }
      case 3: {
        CharacterDesc d;
        d.position = at;
        d.radius = 0.3f;
        d.height = 1.8f;
        people.push_back(add(w, d));
        break;
      }
      case 4:
        if (!statics.empty()) {
          // The emptiness check comes first because a modulo by zero is undefined. The id is
          // recorded before erase, which shifts another element into slot i.
          size_t i = rng() % statics.size();
          gone_colliders.insert(uint32_t(statics[i]));
          EXPECT_TRUE(w.remove_collider(statics[i]));
          statics.erase(statics.begin() + long(i));
        }
        break;
      case 5:
        if (!bodies.empty()) {
          size_t i = rng() % bodies.size();
          EXPECT_TRUE(w.remove_body(bodies[i]));
          bodies.erase(bodies.begin() + long(i));
        }
        break;
      case 6:
        if (!zones.empty()) w.set_enabled(zones[rng() % zones.size()], rng() % 2 == 0);
        if (!people.empty()) w.move(people[rng() % people.size()], {pick(-1, 1), -0.5f, pick(-1, 1)}, 0.02f);
        break;
      case 7:
        if (!people.empty()) {
          size_t i = rng() % people.size();
          gone_characters.insert(uint32_t(people[i]));
          EXPECT_TRUE(w.remove_character(people[i]));
          people.erase(people.begin() + long(i));
        }
        break;
      case 8:
        if (!bodies.empty()) w.set_body_pose(bodies[rng() % bodies.size()], {at, Quat::euler(0, pick(0, 360), 0)});
        break;
    }
    w.step(0.02f);
    for (const TriggerEvent& e : w.take_trigger_entries()) {
      EXPECT_EQ(gone_colliders.count(uint32_t(e.other.id)), 0u);
      EXPECT_EQ(gone_characters.count(uint32_t(e.other.character)), 0u);
    }
    // The last argument includes triggers, so removed zones would show up too; the ray runs from y
    // = 5 to -5, through the floor.
    for (const RayHit& h : w.ray_cast_all({pick(-3, 3), 5, pick(-3, 3)}, {0, -1, 0}, 10, kAllLayers, true)) {
      EXPECT_EQ(gone_colliders.count(uint32_t(h.collider.id)), 0u);
      EXPECT_EQ(gone_characters.count(uint32_t(h.collider.character)), 0u);
    }
  }
}

}  // namespace
}  // namespace tl
