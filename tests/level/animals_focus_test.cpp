// What the player sees move while hunting in a shipped level: the outline on the animal
// under the crosshair, the crosshair's ticks breathing while it rests on an animal, and
// the thermal button and gauge nodding until thermal vision has been used once. Each is
// checked where the window takes it from: the widget's laid-out rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "level/DamageManager.h"
#include "platform/shooting/ScriptControls.h"
#include "shooting/Gun.h"
#include "shooting/camRAy.h"
#include "shooting/follow.h"
#include "tests/hud/gameplay_fixture.h"

namespace {

bool outlined(tl::Object& animal) { return animal.get<tl::OutlineEffect>()->enabled(); }

struct Hunt : gameplay_test::Headless {
  explicit Hunt(int level, bool thermal_used = false) {
    if (thermal_used) store->set_int("Pressed", 1);
    open_level(level);
    start_play();
    frames(5);
  }
  void aim(tl::Vec3 at) {
    ASSERT_TRUE(tl::shooting_controls::aim_at(engine, at));
    frames(1);
  }
  tl::Vec2 screen_pos(const std::string& path) {
    tl::UiRect r = tl::layout_rect(*find(path), 1280, 720);
    return {r.x, r.y};
  }

};

TEST(Focus, TheOutlineFollowsTheAnimalUnderTheCrosshair) {
  Hunt h(2);  // two deer to take
  std::vector<DamageManager*> deer = h.engine.find_all<DamageManager>();
  ASSERT_GE(deer.size(), 2u);
  tl::Object& a = deer[0]->object();
  tl::Object& b = deer[1]->object();
  ASSERT_NE(a.get<tl::OutlineEffect>(), nullptr);
  EXPECT_FALSE(outlined(a));
  h.aim(a.find_descendant("Zone_Body")->position());
  EXPECT_TRUE(outlined(a));
  h.aim(b.find_descendant("Zone_Body")->position());
  EXPECT_TRUE(outlined(b));
  EXPECT_FALSE(outlined(a)) << "the animal the crosshair left is no longer lit";
  tl::Object* sight = h.find("FPSCamera");
  h.aim(sight->position() + tl::Vec3{0, -1.6f, 6});  // the ground at the player's feet
  EXPECT_FALSE(outlined(b));
}

// A charging dog is no kill of the level: yellow like a random animal, and the shot at it
// is never followed by the bullet camera, even while the level's last target is left.
TEST(Focus, AnAttackerUnderTheCrosshairIsYellowAndItsShotIsNotFollowed) {
  Hunt h(7);  // level 8: its first dog comes at once
  h.play_seconds(1);
  tl::Object* dog = h.find("GuardDog");
  ASSERT_NE(dog, nullptr);
  h.aim(dog->find_descendant("Body")->position());
  EXPECT_EQ(Gun::instance->simpleAim->color, camRAy::kYellow);
  EXPECT_FALSE(follow::followChk);
  ASSERT_TRUE(tl::shooting_controls::fire(h.engine));
  h.frames(2);
  EXPECT_FALSE(Gun::camDetachChk) << "the view stays with the rifle";
}

TEST(Focus, TheCrosshairBreathesOnAnAnimalAndRestsOffIt) {
  Hunt h(0);
  tl::Object& deer = h.engine.find_all<DamageManager>()[0]->object();
  const std::string tick = "Canvas/GamePlayUI/CrossHair/TickUp";
  auto* anim = Gun::instance->simpleAim->object().get<tl::Animator>();
  ASSERT_NE(anim, nullptr);
  EXPECT_FALSE(anim->enabled());
  const tl::Vec2 rest = h.screen_pos(tick);
  h.aim(deer.find_descendant("Zone_Heart")->position());
  EXPECT_TRUE(anim->enabled());
  h.play_seconds(0.4);
  EXPECT_LT(h.screen_pos(tick).y, rest.y - 4) << "the upper tick moved up the screen";
  tl::Object* sight = h.find("FPSCamera");
  h.aim(sight->position() + tl::Vec3{0, -1.6f, 6});
  h.frames(1);
  EXPECT_FALSE(anim->enabled());
  EXPECT_FLOAT_EQ(h.screen_pos(tick).y, rest.y) << "back at rest";
}

TEST(Focus, TheThermalHintNodsUntilThermalVisionIsUsedOnce) {
  const std::string button = "Canvas/GamePlayUI/Controls/InfraredBtn";
  const std::string gauge = "Canvas/GamePlayUI/Controls/InfraredGauge";
  {
    Hunt h(0);
    ASSERT_TRUE(h.find(button)->get<tl::Animator>()->enabled());
    ASSERT_TRUE(h.find(gauge)->get<tl::Animator>()->enabled());
    float b_lo = 1e9f, b_hi = -1e9f, g_lo = 1e9f, g_hi = -1e9f;
    for (int i = 0; i < 90; ++i) {
      h.frames(1);
      b_lo = std::min(b_lo, h.screen_pos(button).y);
      b_hi = std::max(b_hi, h.screen_pos(button).y);
      g_lo = std::min(g_lo, h.screen_pos(gauge).x);
      g_hi = std::max(g_hi, h.screen_pos(gauge).x);
    }
    EXPECT_GT(b_hi - b_lo, 3) << "the button nods up and down";
    EXPECT_GT(g_hi - g_lo, 2) << "the gauge nods sideways";
    ASSERT_TRUE(h.press(button));
    h.frames(2);
    EXPECT_FALSE(h.find(button)->get<tl::Animator>()->enabled());
    const tl::Vec2 rest = h.screen_pos(button);
    EXPECT_FLOAT_EQ(rest.y, b_hi) << "the button rests where it was laid out";
    h.frames(60);
    EXPECT_FLOAT_EQ(h.screen_pos(button).y, rest.y);
    EXPECT_EQ(h.store->get_int("Pressed", 0), 1);
  }
  Hunt again(0, /*thermal_used=*/true);
  EXPECT_FALSE(again.find(button)->get<tl::Animator>()->enabled());
  EXPECT_FALSE(again.find(gauge)->get<tl::Animator>()->enabled());
}

}  // namespace
