// The bullet camera's clock: slow-motion requests, the recovery with its clamp, and the
// rifle bringing full speed back once no bullet is left.
#include <gtest/gtest.h>

#include "shooting/TimeManager.h"
#include "tests/shooting/ShootingRange.h"

namespace {

struct Clock : ::testing::Test {
  tl::Engine e;
  TimeManager* tm = nullptr;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("Clock", 0, [this](tl::Scene& s) { tm = &s.create("TimeManager").add<TimeManager>(); });
    e.open_scene("Clock");
  }
  tl::Time& t() { return e.time(); }
};

TEST_F(Clock, RequestSetsScaleAndPhysicsStep) {
  tm->DoSlowotion(0.025f, 200);
  EXPECT_FLOAT_EQ(t().time_scale, 0.025f);
  EXPECT_FLOAT_EQ(t().fixed_delta_time, 0.0005f);
  EXPECT_FLOAT_EQ(tm->slowDownFactor, 0.025f);
  EXPECT_FLOAT_EQ(tm->slowDownLength, 200);
}

TEST_F(Clock, RecoveryRisesByRealTimeOverLengthAndLeavesThePhysicsStep) {
  tm->DoSlowotion(0.00125f, 100);
  for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
  EXPECT_NEAR(t().time_scale, 0.00125f + 0.01f, 1e-4f);
  for (int i = 0; i < 540; ++i) e.frame(1.0f / 60);
  EXPECT_NEAR(t().time_scale, 0.10125f, 1e-3f);
  EXPECT_FLOAT_EQ(t().fixed_delta_time, 0.00125f * 0.02f);
}

TEST_F(Clock, RecoveryIsClampedAtHalfSpeed) {
  struct Case {
    float start, length, real_dt, expect;
  };
  const Case cases[] = {
      {0.49f, 1, 0.05f, 0.5f},     // 0.49 + 0.05 stops at the clamp
      {0.3f, 1, 0.1f, 0.4f},       // below it nothing is cut
      {0.1f, 0.001f, 0.02f, 0.5f}, // a huge step still ends at 0.5
  };
  for (const Case& c : cases) {
    tm->DoSlowotion(c.start, c.length);
    e.frame(c.real_dt);
    EXPECT_NEAR(t().time_scale, c.expect, 1e-5f) << "start " << c.start;
  }
}

TEST_F(Clock, ZeroLengthRequestJumpsToTheClamp) {
  tm->DoSlowotion(0.01f, 0);
  e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(t().time_scale, 0.5f);
}

TEST_F(Clock, TimeScaleSetByOthersIsLeftAlone) {
  // The level timer's freeze before any shot: no request, no recovery.
  t().time_scale = 0.0000001f;
  for (int i = 0; i < 10; ++i) e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(t().time_scale, 0.0000001f);
}

struct RifleClock : range::Range {};

TEST_F(RifleClock, AfterTheBulletTheRifleRequestsFullSpeedWithinOneFrame) {
  open();
  frames(3);
  auto* tm = rig.time_manager->get<TimeManager>();
  tm->DoSlowotion(0.015f, 400);
  // What the bullet's destruction does: the camera reset puts the scale straight to 1.
  gun().CamReset();
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  // Next frame: the recovery clamps to 0.5, then the rifle, finding no bullet, asks for 1.
  frames(1);
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  EXPECT_FLOAT_EQ(e.time().fixed_delta_time, 0.02f);
  EXPECT_FLOAT_EQ(tm->slowDownFactor, 1);
}

TEST_F(RifleClock, PauseBetweenShotsStaysPaused) {
  open();
  frames(3);
  gun().Shoot();
  ASSERT_TRUE(run_until([&] { return !gun().bullet; }, 400));
  frames(2);
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  e.time().time_scale = 0.001f;  // what the pause button sets
  frames(30);
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.001f);
}

}  // namespace
