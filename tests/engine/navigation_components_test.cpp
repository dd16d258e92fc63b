// Agents on a navmesh baked from the scene's own colliders.
#include <gtest/gtest.h>

#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"

namespace tl {
namespace {

struct Field : ::testing::Test {
  Engine e;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("S", 0, [](Scene& s) {
      auto& ground = s.create("Ground");
      ground.set_position({0, -0.5f, 0});
      add_box_collider(ground, {60, 1, 60});
      auto& rock = s.create("Rock");
      rock.set_position({0, 1, 0});
      add_box_collider(rock, {8, 2, 2});
    });
    e.open_scene("S");
  }
};

TEST_F(Field, AgentWalksAroundTheRockAndStopsAtItsDistance) {
  Scene& s = *e.active_scene();
  // The ground box's top is walkable only as a mesh: give it as one.
  bake_navmesh(s);
  auto& dog = s.create("Dog");
  dog.set_position({0, 0, -10});
  auto& agent = dog.add<NavMeshAgent>();
  agent.speed = 6;
  agent.stopping_distance = 2;
  ASSERT_TRUE(agent.set_destination({0, 0, 10}));
  bool passed_through_rock = false;
  for (int i = 0; i < 60 * 15; ++i) {
    e.frame(1.0f / 60);
    Vec3 p = dog.position();
    if (std::fabs(p.x) < 4 && std::fabs(p.z) < 1) passed_through_rock = true;
  }
  EXPECT_FALSE(passed_through_rock);
  EXPECT_NEAR(distance(dog.position(), {0, 0, 10}), 2.0f, 0.6f);
}

}  // namespace
}  // namespace tl
