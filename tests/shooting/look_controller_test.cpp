// The player's look: smoothing, kick and breath decay, the pitch limit, the yaw wrap,
// fine stick control, and the scripted aim that turns the sight onto a point.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/shooting/CharacterMotor.h"
#include "platform/shooting/RifleHolder.h"
#include "platform/shooting/ScriptControls.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// Steps the player's look frame by frame on an opened range and checks the angles it leaves. Tests
// write either the smoothed angles and their targets (rotationX with rotationXtemp, rotationY with
// rotationYtemp) or the virtual mouse and stick axes, run frames and read back. The base set-up
// has to come before open(), and the rig can be used only after both. The last test runs on an
// empty scene instead, where the script controls must refuse.
struct Look : range::Range {
  void SetUp() override {
    Range::SetUp();
    open();
    frames(2);
  }
};

TEST_F(Look, SettlesOnItsTargetByAThirdPerFrame) {
  FPSController& c = look();
  c.rotationX = c.rotationXtemp = 0;
  c.rotationXtemp = 30;
  c.rotationY = 0;
  c.rotationYtemp = -9;
  // Each frame closes a third of the gap that is left: 0 to 30 gives 10, 0 to -9 gives -3, and the
  // next frame adds 20 / 3.
  frames(1);
  EXPECT_NEAR(c.rotationX, 10, 1e-4f);
  EXPECT_NEAR(c.rotationY, -3, 1e-4f);
  frames(1);
  EXPECT_NEAR(c.rotationX, 10 + 20.0f / 3, 1e-4f);
}

TEST_F(Look, KickDecaysByFivePercentPerFrame) {
  look().Stun(20);
  frames(20);
  EXPECT_NEAR(look().stunY, 20 * std::pow(0.95f, 20), 1e-3f);
  EXPECT_NEAR(look().stunY, 7.2f, 0.05f);
}

TEST_F(Look, HoldingBreathDampsTheSway) {
  rig.rifle_holder->get<tl::RifleHolder>()->HoldBreath(true);
  EXPECT_FLOAT_EQ(look().breathHolderValtarget, 0);
  // The bounds fit a value that starts at 1 and loses a tenth per frame: 0.9^10 is 0.349 and
  // 0.9^22 is 0.098.
  frames(10);
  EXPECT_LT(look().breathHolderVal, 0.35f);
  frames(12);
  EXPECT_NEAR(look().breathHolderVal, 0.1f, 0.01f);
  rig.rifle_holder->get<tl::RifleHolder>()->HoldBreath(false);
  EXPECT_FLOAT_EQ(look().breathHolderValtarget, 1);
}

TEST_F(Look, PitchHoldsAtTheLimitAndTurningBackRespondsAtOnce) {
  e.input().set_axis("Mouse Y", 1);
  frames(30);
  EXPECT_FLOAT_EQ(look().rotationY, 60);
  EXPECT_FLOAT_EQ(look().rotationYtemp, 60);
  // The target is clamped along with the angle. Had it run on past 60 while the mouse was pushed,
  // this frame would only eat the excess; instead it drops by 15 to 45 at once.
  e.input().set_axis("Mouse Y", -1);
  frames(1);
  EXPECT_FLOAT_EQ(look().rotationYtemp, 45);
  EXPECT_LT(look().rotationY, 60);
  e.input().set_axis("Mouse Y", 0);
}

TEST_F(Look, YawReachingAFullTurnResetsWithItsTarget) {
  FPSController& c = look();
  c.rotationX = 359.9f;
  // A third of the 40.1 degree gap carries the yaw to about 373, past the full turn. The target
  // must reset too, or the smoothing would go on chasing 400 from 0.
  c.rotationXtemp = 400;
  frames(1);
  EXPECT_FLOAT_EQ(c.rotationX, 0);
  EXPECT_FLOAT_EQ(c.rotationXtemp, 0);
}

TEST_F(Look, HalfStickMovesAtAQuarter) {
  auto* motor = rig.root->get<tl::CharacterMotor>();
  frames(30);  // settle on the ground
  auto walk = [&](float stick) {
    e.input().set_axis("Vertical", stick);
    tl::Vec3 from = rig.root->position();
    frames(30);
    e.input().set_axis("Vertical", 0);
    tl::Vec3 d = rig.root->position() - from;
    return std::sqrt(d.x * d.x + d.z * d.z);
  };
  float half = walk(0.5f);
  // walk() has released the stick, but no frame has run since, so the motor still holds the last
  // half-stick input: 0.5 squared is 0.25.
  EXPECT_NEAR(motor->input_move_direction.length(), 0.25f, 1e-5f);
  float full = walk(1);
  ASSERT_GT(full, 1.0f);
  EXPECT_NEAR(half / full, 0.25f, 0.02f);
}

TEST_F(Look, ScriptedAimTurnsTheSightOntoAPoint) {
  const tl::Vec3 targets[] = {{10, 3, 40}, {-60, 1, 15}, {0, 0.5f, -80}, {25, 40, 30}};
  for (tl::Vec3 p : targets) {
    ASSERT_TRUE(tl::shooting_controls::aim_at(e, p));
    tl::Object& cam = *rig.sight_camera;
    tl::Vec3 want = (p - cam.position()).normalized();
    float pitch = std::asin(want.y) * tl::kRad2Deg;
    if (pitch > 60) continue;  // beyond the look limit
    // Both vectors have unit length, so a dot product above cos(0.05°) means less than 0.05° of
    // error. No frame runs before this check: aim_at has to turn the camera within the call.
    EXPECT_GT(tl::dot(cam.forward(), want), std::cos(0.05f * tl::kDeg2Rad)) << p.x << "," << p.y << "," << p.z;
    frames(1);
  }
}

TEST(LookWithoutRig, ScriptControlsSayWhyTheyCannotAct) {
  tl::Engine e;
  e.echo_log = false;
  e.register_scene("Empty", 0, [](tl::Scene&) {});
  e.open_scene("Empty");
  std::string why;
  EXPECT_FALSE(tl::shooting_controls::fire(e, &why));
  EXPECT_NE(why.find("rifle holder"), std::string::npos);
  EXPECT_FALSE(tl::shooting_controls::aim_at(e, {0, 0, 1}, &why));
  EXPECT_NE(why.find("look controller"), std::string::npos);
}

}  // namespace
