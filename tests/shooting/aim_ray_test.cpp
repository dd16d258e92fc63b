// The aim ray: crosshair colour, zone label, distance read-out, target outline and the
// follow flag, with what it ignores and what it keeps when it sees nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/shooting/ScriptControls.h"
#include "shooting/camRAy.h"
#include "tests/shooting/ShootingRange.h"

namespace {

struct Aim : range::Range {
  range::Animal deer;
  tl::Object* hare = nullptr;
  camRAy* ray = nullptr;
  void SetUp() override {
    Range::SetUp();
    build = [this](tl::Scene& s) {
      deer = range::add_animal(s, {0, 1.2f, 60});
      hare = &range::add_random_animal(s, {-30, 0.5f, 60});
      range::add_wall(s, "Rock", {30, 1, 60}, {3, 3, 3});
    };
    open();
    frames(3);
    ray = rig.sight_camera->get<camRAy>();
  }
  void aim(tl::Object& at) {
    ASSERT_TRUE(tl::shooting_controls::aim_at(e, at.position()));
    frames(1);
  }
  tl::Image& cross() { return *rig.widgets.simpleAim; }
  tl::Text& label() { return *rig.widgets.BodyDetectiontext; }
  tl::Text& distance() { return *rig.widgets.showDistance; }
  bool outline_on() { return deer.root->get<tl::OutlineEffect>()->enabled(); }
};

TEST_F(Aim, ZoneLabelsFollowTheZoneUnderTheCrosshair) {
  struct Case {
    tl::Object* range::Animal::*zone;
    const char* label;
  };
  const Case cases[] = {{&range::Animal::body, "BODY"}, {&range::Animal::heart, "HEART"}, {&range::Animal::lungs, "LUNGS"},
                        {&range::Animal::brain, "BRAIN"}, {&range::Animal::head, "HEAD"}};
  for (const Case& c : cases) {
    aim(*(deer.*c.zone));
    EXPECT_EQ(label().text, c.label);
    EXPECT_TRUE(label().object().active_self());
    EXPECT_EQ(cross().color, camRAy::kGreen);
    EXPECT_TRUE(follow::followChk);
  }
}

TEST_F(Aim, HeartOfATargetAtAHundredThirtyEightMetres) {
  tl::Vec3 eye = rig.sight_camera->position();
  // Put the heart zone 137.6 m away, straight ahead and a little below the eye.
  tl::Vec3 dir = tl::Vec3{0.1f, -0.01f, 1}.normalized();
  tl::Vec3 heart_at = eye + dir * 137.6f;
  deer.root->set_position(heart_at - deer.heart->local_position);
  frames(1);
  aim(*deer.body);  // the body names the animal whose outline lights up
  aim(*deer.heart);
  EXPECT_EQ(label().text, "HEART");
  EXPECT_EQ(cross().color, tl::Color::green());
  EXPECT_EQ(distance().text, "138M");
  EXPECT_TRUE(distance().object().active_self());
  EXPECT_TRUE(follow::followChk);
  EXPECT_EQ(ray->CurrentAnimal.get(), deer.root);
  EXPECT_TRUE(outline_on());
}

TEST_F(Aim, RandomAnimalTurnsTheCrosshairYellowAndDropsTheFollow) {
  aim(*deer.body);
  aim(*hare);
  EXPECT_EQ(cross().color, (tl::Color{1, 235.0f / 255, 4.0f / 255, 1}));
  EXPECT_FALSE(follow::followChk);
  // Its tag is no zone: the label stays as it was.
  EXPECT_EQ(label().text, "BODY");
}

TEST_F(Aim, SkyKeepsEverythingAsItWas) {
  aim(*deer.heart);
  std::string dist = distance().text;
  ASSERT_TRUE(tl::shooting_controls::aim_at(e, rig.sight_camera->position() + tl::Vec3{0, 1, 1}));
  frames(3);
  EXPECT_EQ(cross().color, tl::Color::green());
  EXPECT_EQ(label().text, "HEART");
  EXPECT_TRUE(label().object().active_self());
  EXPECT_EQ(distance().text, dist);
  EXPECT_TRUE(follow::followChk);
}

TEST_F(Aim, RockTurnsTheCrosshairWhiteAndHidesTheReadOuts) {
  aim(*deer.body);
  EXPECT_TRUE(outline_on());
  aim(*scene().find("Rock"));
  EXPECT_EQ(cross().color, tl::Color::white());
  EXPECT_FALSE(label().object().active_self());
  EXPECT_FALSE(distance().object().active_self());
  EXPECT_FALSE(outline_on());
}

TEST_F(Aim, LayerTwentySixIsSeenThrough) {
  tl::Object& foliage = range::add_wall(scene(), "Foliage", {0, 1.2f, 40}, {6, 6, 0.2f});
  foliage.layer = tl::shooting_layers::kRifle;
  frames(1);
  aim(*deer.heart);
  // The first ray reports the animal behind it; the distance is the heart's.
  EXPECT_EQ(cross().color, tl::Color::green());
  EXPECT_TRUE(follow::followChk);
  float d = tl::distance(deer.heart->position(), rig.sight_camera->position());
  EXPECT_EQ(distance().text, std::to_string(static_cast<int>(std::lround(d))) + "M");
  // The same sheet on an ordinary layer hides the animal.
  range::add_wall(scene(), "Hedge", {0, 1.2f, 30}, {6, 6, 0.2f});
  frames(2);
  EXPECT_EQ(cross().color, tl::Color::white());
}

TEST_F(Aim, SmallDevicesNeverSwitchTheOutline) {
  ray->ramCheck = 2000;
  aim(*deer.body);
  EXPECT_FALSE(outline_on());
  EXPECT_EQ(cross().color, tl::Color::green());
}

}  // namespace
