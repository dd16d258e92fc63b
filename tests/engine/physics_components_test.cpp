// Colliders, bodies and controllers on scene objects, through the real Bullet world.
#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshData.h"

namespace tl {
namespace {

// Drives colliders, rigid bodies, triggers and character controllers through scene objects and
// checks both the objects and what rays report. The World fixture opens a scene with a wide ground
// box whose top is at y = 0, and tests add objects to it and step frames of 0.02 s. Poses flow
// both ways: moved objects must carry their colliders into the physics world, and simulated bodies
// write their poses back to their objects. TriggerCounter records the trigger entries its object
// receives and the name of the last object met. Several tests run a frame before moving something,
// so that the move itself is tested and not the first placement.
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
  // Converts seconds to whole 0.02 s frames and drops any remainder: 0.5 gives 25 frames, 0.03
  // gives one.
  void run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 50); ++i) e.frame(0.02f);
  }
};

TEST_F(World, FallingBodyLandsAndItsObjectFollows) {
  auto& box = s().create("Crate");
  box.set_position({0, 5, 0});
  add_box_collider(box, {1, 1, 1});
  box.add<Rigidbody>();
  // The 4.5 m drop takes about a second, which leaves time to settle. A box 1 high then rests with
  // its centre at 0.5.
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
  // Bit 26 is clear in this mask, which is the wall's layer, so the ray passes through to Back.
  // Its near face is at 20 - 0.1 = 19.9.
  auto through = physics::raycast(s(), {0, 1, 0}, {0, 0, 1}, 100, static_cast<uint32_t>(-738197525));
  ASSERT_TRUE(through);
  EXPECT_EQ(through->collider->object().name, "Back");
  EXPECT_NEAR(through->distance, 19.9f, 0.01f);
}

TEST_F(World, MovedObjectMovesItsCollider) {
  auto& post = s().create("Post");
  add_box_collider(post, {1, 4, 1});
  // Puts the collider into the world at the origin first, so the next frame has to move an
  // existing one.
  e.frame(0.02f);
  post.set_position({10, 0, 0});
  e.frame(0.02f);
  auto hit = physics::raycast(s(), {10, 1, -5}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->transform(), &post);
}

// Colliders follow their objects however they were moved, including through ancestors,
// and only moved ones are placed again.
TEST_F(World, CollidersFollowEveryWayTheirObjectsMove) {
  struct Case {
    const char* name;
    void (*move)(Object& base, Object& arm, Object& post, Object& spare);
    Vec3 expect;  // where the post's centre ends up
  };
  // The post starts at x = 5 under two ancestors at the origin. A 90 degree yaw of the base
  // carries (5, 0, 0) to (0, 0, -5), and under the spare at -20 the kept local offset gives -15.
  const Case cases[] = {
      {"its own position", [](Object&, Object&, Object& p, Object&) { p.set_position({10, 0, 0}); }, {10, 0, 0}},
      {"its parent", [](Object&, Object& a, Object&, Object&) { a.local_position = {0, 0, 10}; }, {5, 0, 10}},
      {"its grandparent turning", [](Object& b, Object&, Object&, Object&) { b.rotate({0, 90, 0}); }, {0, 0, -5}},
      {"a new parent, local pose kept", [](Object&, Object&, Object& p, Object& s) { p.set_parent(&s, false); }, {-15, 0, 0}},
      {"moved twice in one frame", [](Object& b, Object&, Object& p, Object&) {
         b.local_position = {0, 0, 30};
         p.local_position = {0, 0, 0};
       }, {0, 0, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& base = s().create(std::string("Base ") + c.name);
    auto& arm = s().create("Arm", &base);
    auto& post = s().create("Post", &arm);
    auto& spare = s().create("Spare");
    spare.set_position({-20, 0, 0});
    post.local_position = {5, 0, 0};
    // The centre offset lifts the 4-high box to span y 0 to 4, so a ray at height 1 meets it.
    add_box_collider(post, {1, 4, 1}, {0, 2, 0});
    e.frame(0.02f);
    c.move(base, arm, post, spare);
    e.frame(0.02f);
    // The ray starts 5 in front of the expected centre and should stop 0.5 short of it. The
    // footprint is square, so the quarter turn leaves that distance unchanged.
    auto hit = physics::raycast(s(), c.expect + Vec3{0, 1, -5}, {0, 0, 1}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->transform(), &post);
    EXPECT_NEAR(hit->point.z, c.expect.z - 0.5f, 1e-3f);
    // In the new-parent case the post hangs under the spare, so both roots go before the next case
    // reuses the space.
    s().destroy(base);
    s().destroy(spare);
    e.frame(0.02f);
  }
}

TEST_F(World, KinematicBodyCarriedByItsParentPushesWhatItMeets) {
  auto& cart = s().create("Cart");
  auto& plow = s().create("Plow", &cart);
  plow.local_position = {0, 0.5f, 0};
  add_box_collider(plow, {1, 1, 1});
  plow.add<Rigidbody>().is_kinematic = true;
  auto& crate = s().create("Crate");
  crate.set_position({3, 0.5f, 0});
  add_box_collider(crate, {1, 1, 1});
  crate.add<Rigidbody>();
  run(0.5f);
  for (int i = 0; i < 100; ++i) {
    // Only the parent moves, at 0.06 per frame or 3 m/s; the plow's local pose stays fixed. The
    // cart ends at 5.94, so a crate pushed ahead of it must be beyond 6.
    cart.local_position = {0.06f * static_cast<float>(i), 0, 0};
    e.frame(0.02f);
  }
  EXPECT_GT(crate.position().x, 6.0f);
}

// A falling body's object is written back after every step; what game code does to the
// object between steps, and the static colliders riding on it, must still reach the world.
TEST_F(World, MovesAroundAFallingBodyReachTheWorld) {
  auto square = [] {
    auto m = std::make_shared<MeshData>();
    m->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
  };
  struct Case {
    const char* name;
    void (*act)(Object& body);
    float x, y, yaw;  // where a body that started at x = 0 is after another frame
  };
  // Ten frames before the action and one after make 0.22 s of free fall, about 0.25 m, so 6
  // becomes 5.75. The teleport takes off another 3, and turning must not disturb the fall.
  const Case cases[] = {
      {"left alone", [](Object&) {}, 0, 5.75f, 0},
      {"its object teleported", [](Object& b) { b.set_position(b.position() + Vec3{0, -3, 20}); }, 0, 2.75f, 0},
      {"its object turned", [](Object& b) { b.set_rotation(Quat::euler(0, 90, 0)); }, 0, 5.75f, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Static meshes clear of the bodies' boxes: one on a body's own object, one on the child
    // of another body.
    auto body = [&](const char* name, float x) -> Object& {
      auto& o = s().create(name);
      o.set_position({x, 6, 0});
      add_box_collider(o, {0.4f, 0.4f, 0.4f});
      o.add<Rigidbody>();
      return o;
    };
    Object& crate = body("Crate", 0);
    // This mesh lies 1 below the crate's origin, while the rider's lies at the rider's own origin;
    // below holds that difference in the ray check.
    add_mesh_collider(crate, square()).center = {0, -1, 0};
    Object& cart = body("Cart", 10);
    auto& rider = s().create("Rider", &cart);
    rider.local_position = {0, 1, 0};
    add_mesh_collider(rider, square());
    run(0.2f);
    for (Object* b : {&crate, &cart}) c.act(*b);
    e.frame(0.02f);
    for (auto [b, x] : {std::pair{&crate, 0.0f}, std::pair{&cart, 10.0f}}) {
      SCOPED_TRACE(b->name);
      EXPECT_NEAR(b->position().x, x + c.x, 0.05f);
      EXPECT_NEAR(b->position().y, c.y, 0.1f);
      EXPECT_NEAR(b->euler_angles().y, c.yaw, 0.5f);
    }
    for (auto [o, below] : {std::pair{&crate, 1.0f}, std::pair{&rider, 0.0f}}) {
      SCOPED_TRACE(o->name);
      const float y = o->position().y - below;
      // Starts 0.5 above the mesh plane and reaches 0.5 under it. The 0.3 sideways offset clears
      // the body's box, whose half width is 0.2, but stays over the mesh.
      auto hit = physics::raycast(s(), o->position() + Vec3{0.3f, 0.5f - below, 0.3f}, {0, -1, 0}, 1);
      ASSERT_TRUE(hit);
      EXPECT_EQ(&hit->transform(), o);
      // Placed before each step, they trail the falling body by what it fell in the last one.
      EXPECT_NEAR(hit->point.y, y, 0.06f);
    }
    s().destroy(crate);
    s().destroy(cart);
    e.frame(0.02f);
  }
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
  // The ball lands after about 1.1 s and comes to rest inside the zone, so a count of one also
  // shows that staying in contact is not counted again.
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
    // Unblocked, 100 moves of 0.1 would cover 10 m, well past the wall. The constant downward part
    // keeps the controller pressed to the ground for the is_grounded check.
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
  // Applied before any frame has run on the new instance, so the impulse must survive until the
  // body's first step. Gravity is off, so the shell does not drop to the ground.
  shell.get<Rigidbody>()->add_force({2, 0, 0}, ForceMode::Impulse);
  run(1);
  EXPECT_GT(shell.position().x, 1.0f);
}

}  // namespace
}  // namespace tl
