// Colliders, bodies and controllers on scene objects, through the real Bullet world.
#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/core/Engine.h"

namespace tl {
namespace {

class TriggerCounter : public Behaviour {
  TL_COMPONENT(TriggerCounter, Behaviour)
 public:
  int entries = 0;
  std::string last;
  void on_trigger_entered(Collider& other) override {
    ++entries;
    last = other.object().name;
  }
};
TL_DESCRIBE(TriggerCounter) {}

struct World : ::testing::Test {
  Engine e;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("S", 0, [](Scene& s) {
      auto& ground = s.create("Ground");
      ground.set_position({0, -0.5f, 0});
      add_box_collider(ground, {100, 1, 100});
    });
    e.open_scene("S");
  }
  Scene& s() { return *e.active_scene(); }
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) e.frame(0.02f);
  }
};

TEST_F(World, FallingBodyLandsAndItsObjectFollows) {
  auto& box = s().create("Crate");
  box.set_position({0, 5, 0});
  add_box_collider(box, {1, 1, 1});
  box.add<Rigidbody>();
  run(3);
  EXPECT_NEAR(box.position().y, 0.5f, 0.05f);
}

TEST_F(World, RayReportsTheComponentAndHonoursTheMask) {
  auto& wall = s().create("Wall");
  wall.layer = 26;
  wall.set_position({0, 1, 10});
  add_box_collider(wall, {4, 2, 0.2f});
  auto& back = s().create("Back");
  back.set_position({0, 1, 20});
  add_box_collider(back, {4, 2, 0.2f});
  auto hit = physics::raycast(s(), {0, 1, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->transform(), &wall);
  auto through = physics::raycast(s(), {0, 1, 0}, {0, 0, 1}, 100, static_cast<uint32_t>(-738197525));
  ASSERT_TRUE(through);
  EXPECT_EQ(through->collider->object().name, "Back");
  EXPECT_NEAR(through->distance, 19.9f, 0.01f);
}

TEST_F(World, MovedObjectMovesItsCollider) {
  auto& post = s().create("Post");
  add_box_collider(post, {1, 4, 1});
  e.frame(0.02f);
  post.set_position({10, 0, 0});
  e.frame(0.02f);
  auto hit = physics::raycast(s(), {10, 1, -5}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->transform(), &post);
}

TEST_F(World, TriggerEntryReachesBothSidesOnce) {
  auto& zone = s().create("Zone");
  zone.set_position({0, 1, 0});
  add_box_collider(zone, {2, 2, 2}, {}, true);
  auto& zone_counter = zone.add<TriggerCounter>();
  auto& ball = s().create("Ball");
  ball.set_position({0, 6, 0});
  add_sphere_collider(ball, 0.3f);
  ball.add<Rigidbody>();
  auto& ball_counter = ball.add<TriggerCounter>();
  run(2);
  EXPECT_EQ(zone_counter.entries, 1);
  EXPECT_EQ(zone_counter.last, "Ball");
  EXPECT_EQ(ball_counter.entries, 1);
  EXPECT_EQ(ball_counter.last, "Zone");
}

TEST_F(World, ControllerStopsAtAWallAndStandsOnTheGround) {
  auto& wall = s().create("Wall");
  wall.set_position({0, 1, 3});
  add_box_collider(wall, {10, 2, 0.5f});
  auto& player = s().create("Player");
  player.set_position({0, 0.05f, 0});
  auto& cc = player.add<CharacterController>();
  for (int i = 0; i < 100; ++i) {
    cc.move({0, -0.1f, 0.1f});
    e.frame(0.02f);
  }
  EXPECT_LT(player.position().z, 3 - 0.25f - 0.3f);
  EXPECT_TRUE(cc.is_grounded());
}

TEST_F(World, ImpulseRightAfterCreationIsNotLost) {
  Object& tpl = s().create_template("Shell");
  add_box_collider(tpl, {0.05f, 0.05f, 0.2f});
  tpl.add<Rigidbody>().use_gravity = false;
  Object& shell = s().instantiate(tpl, {0, 5, 0}, Quat::identity());
  shell.get<Rigidbody>()->add_force({2, 0, 0}, ForceMode::Impulse);
  run(1);
  EXPECT_GT(shell.position().x, 1.0f);
}

}  // namespace
}  // namespace tl
