// The shooting platform around the rifle: the action camera's preset choice and clock,
// the touch pads, the distance score, the objective tracker and the target focus.
#include <gtest/gtest.h>

#include "platform/shooting/ActionCamera.h"
#include "platform/shooting/ActionPreset.h"
#include "platform/shooting/DistanceScore.h"
#include "platform/shooting/ObjectiveTracker.h"
#include "platform/shooting/TouchPad.h"
#include "shooting/TargetFocus.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// Checks the camera, touch, score and focus components one at a time in a scene holding only what
// the test creates, without the rifle rig. A test calls open() first, since scene() dereferences
// the active scene, then adds components and steps the engine in frames of 1/60 s. Results are
// read from the components' fields, the engine's clock or the virtual input axes.
struct Bare : ::testing::Test {
  tl::Engine e;
  std::function<void(tl::Scene&)> build;
  void open() {
    e.echo_log = false;
    e.register_scene("Bare", 0, [this](tl::Scene& s) {
      if (build) build(s);
    });
    e.open_scene("Bare");
  }
  tl::Scene& scene() { return *e.active_scene(); }
};

TEST_F(Bare, ActionCameraChoosesItsPreset) {
  open();
  tl::Object& o = scene().create("ActionCamera");
  auto& cam = o.add<tl::ActionCamera>();
  // With no presets listed there is nothing to choose, and the caller gets null.
  EXPECT_EQ(cam.choose_preset(), nullptr);
  auto& a = o.add<tl::ActionPreset>();
  auto& b = o.add<tl::ActionPreset>();
  cam.presets = {tl::Ref<tl::ActionPreset>(&a), tl::Ref<tl::ActionPreset>(&b)};
  cam.preset_index = 1;
  EXPECT_EQ(cam.choose_preset(), &b);
  // Out of range or random: any of the list, and both come up.
  for (bool random : {false, true}) {
    // Index 7 lies past the two presets. In the random round the index is a valid 0, so seeing the
    // second preset as well proves that random_preset overrides it.
    cam.preset_index = random ? 0 : 7;
    cam.random_preset = random;
    bool seen_a = false, seen_b = false;
    // With an even choice between two presets, the chance that 64 draws miss one of them is 1 in
    // 2^63, so the test does not fail by luck.
    for (int i = 0; i < 64; ++i) {
      tl::ActionPreset* p = cam.choose_preset();
      seen_a |= p == &a;
      seen_b |= p == &b;
    }
    EXPECT_TRUE(seen_a && seen_b);
  }
}

TEST_F(Bare, ActionCameraPullsTheClockHalfwayUnlessAnotherTimeSystemRuns) {
  open();
  auto& cam = scene().create("ActionCamera").add<tl::ActionCamera>();
  e.frame(1.0f / 60);
  e.time().time_scale = 0.2f;
  e.frame(1.0f / 60);
  // Each frame closes half the gap to full speed: 0.2 + 0.8 / 2 = 0.6.
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.6f);
  cam.other_time_system = true;
  e.time().time_scale = 0.2f;
  e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.2f);
  // Its own slow motion holds for its real-time length, then the pull resumes.
  cam.other_time_system = false;
  // Twenty frames are 0.33 s, inside the 0.5 s hold. Counted in slowed time the hold would last
  // 300 frames, so the second twenty would not end it. They do: about ten frames remain for the
  // pull, and 0.9 halved ten times is below 0.001.
  cam.start_slow_motion(0.1f, 0.5f);
  for (int i = 0; i < 20; ++i) e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.1f);
  for (int i = 0; i < 20; ++i) e.frame(1.0f / 60);
  EXPECT_NEAR(e.time().time_scale, 1, 1e-3f);
}

TEST_F(Bare, PresetReportsReachTheCameraOnlyWithADetector) {
  open();
  tl::Object& o = scene().create("ActionCamera");
  auto& cam = o.add<tl::ActionCamera>();
  auto& preset = o.add<tl::ActionPreset>();
  tl::Object& deer = scene().create("Deer");
  tl::Object& zone = scene().create("Zone", &deer);
  auto& receiver = zone.add<tl::HitReceiver>();
  // The receiver sits on a child zone, and RootObject names the whole animal. The camera must look
  // at that root, not at the zone that was struck.
  receiver.RootObject = &deer;
  tl::Object& shot = scene().create("Shot");
  auto& bullet = shot.add<AS_Bullet>();
  // Keeps the bullet from flying during the frame below; here it only serves as an argument to the
  // reports.
  bullet.set_enabled(false);
  e.frame(1.0f / 60);
  preset.TargetDetected(bullet, receiver, {});
  EXPECT_FALSE(cam.target_detected);
  scene().create("Detector").add<tl::ActionDetector>();
  // Called by hand once the detector is in the scene, before the next report; the one sent without
  // a detector left the camera untouched.
  preset.initialize();
  preset.FirstDetected(bullet, receiver, {});
  EXPECT_TRUE(cam.target_detected);
  EXPECT_EQ(cam.look_target.get(), &deer);
  preset.TargetHited(bullet, receiver, {1, 2, 3});
  EXPECT_TRUE(cam.target_hit);
  EXPECT_EQ(cam.hit_point, (tl::Vec3{1, 2, 3}));
}

TEST_F(Bare, TouchPadsDriveTheVirtualAxes) {
  open();
  tl::Object& canvas = scene().create("Canvas");
  canvas.add<tl::Canvas>();
  canvas.add<tl::RectTransform>().stretch();
  tl::Object& stick_o = scene().create("Stick", &canvas);
  stick_o.add<tl::RectTransform>().place({0, 0}, {200, 200}, {300, 300});
  auto& stick = stick_o.add<tl::TouchPad>();
  stick.kind = tl::TouchPad::Kind::Stick;
  stick.axis_x = "Horizontal";
  stick.axis_y = "Vertical";
  stick.radius = 100;
  tl::Object& look_o = scene().create("Look", &canvas);
  look_o.add<tl::RectTransform>().place({1, 1}, {-200, -200}, {300, 300});
  auto& look = look_o.add<tl::TouchPad>();
  look.sensitivity = 0.1f;
  e.frame(1.0f / 60);
  tl::Input& in = e.input();
  // Screen 1280 x 720, y down: the stick sits around (200, 520), the look pad around (1080, 200).
  auto touch = [&](int id, tl::Vec2 p, tl::Vec2 d, tl::TouchPhase ph) { in.touches.push_back({id, p, d, ph}); };
  // Both fingers first land without moving, which gives the stick the point its deflection is
  // measured from.
  touch(1, {200, 520}, {}, tl::TouchPhase::Began);
  touch(2, {1080, 200}, {}, tl::TouchPhase::Began);
  e.frame(1.0f / 60);
  in.touches.clear();
  touch(1, {250, 420}, {50, -100}, tl::TouchPhase::Moved);
  touch(2, {1090, 195}, {10, -5}, tl::TouchPhase::Moved);
  e.frame(1.0f / 60);
  // 50 px over a radius of 100 gives 0.5. The axes are limited separately: scaling the whole (50,
  // 100) push back to the radius would give about 0.45 here.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 1);  // clamped
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 1);
  // Look pads report movement times sensitivity: 10 x 0.1 = 1 across. Screen y runs down, so -5 px
  // becomes +0.5.
  EXPECT_FLOAT_EQ(in.axis("Mouse Y"), 0.5f);
  in.touches.clear();
  touch(1, {250, 420}, {}, tl::TouchPhase::Ended);
  e.frame(1.0f / 60);
  in.touches.clear();
  // One more frame with no touches at all, after which neither pad may leave a value on its axes.
  e.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0);
  // A finger landing outside a pad drives nothing.
  touch(3, {640, 360}, {}, tl::TouchPhase::Began);
  e.frame(1.0f / 60);
  EXPECT_FALSE(stick.held());
  EXPECT_FALSE(look.held());
}

TEST_F(Bare, DistanceScoreAddsTheBonusAndTrackerCountsKills) {
  open();
  tl::Object& o = scene().create("Score");
  auto& score = o.add<tl::DistanceScore>();
  tl::Object& t = scene().create("ScoreText");
  score.text = &t.add<tl::Text>();
  struct Case {
    int score;
    float distance;
    int points;
  };
  // The bonus is the score again for every 100 m: 10 at 150 m pays 10 + 15 = 25. A negative
  // distance adds nothing and takes nothing away.
  for (const Case& c : {Case{10, 0, 10}, Case{50, 100, 100}, Case{10, 150, 25}, Case{10, -5, 10}}) {
    EXPECT_EQ(score.add_score(c.score, c.distance), c.points) << c.score << " at " << c.distance;
  }
  EXPECT_EQ(score.total, 145);
  EXPECT_TRUE(t.active_self());
  auto& tracker = o.add<tl::ObjectiveTracker>();
  tracker.enemy_count = 3;
  // No frame has run since the tracker was added, so instance has to be set by then for the kill
  // to be counted.
  tl::ObjectiveTracker::instance->enemy_killed();
  EXPECT_EQ(tracker.killed, 1);
  EXPECT_EQ(tracker.remaining(), 2);
}

TEST_F(Bare, TargetFocusTurnsSmoothlyTowardItsTarget) {
  open();
  tl::Object& turret = scene().create("Turret");
  auto& focus = turret.add<TargetFocus>();
  tl::Object& target = scene().create("Target");
  target.set_position({10, 0, 0});
  focus.target = &target;
  e.frame(1.0f / 60);
  // The target lies along +x from the turret at the origin, so this is the angle still to turn.
  float before = tl::Quat::angle(turret.rotation(), tl::Quat::look_rotation({1, 0, 0}));
  e.frame(1.0f / 60);
  float after = tl::Quat::angle(turret.rotation(), tl::Quat::look_rotation({1, 0, 0}));
  EXPECT_LT(after, before);
  // An angle above zero shows that the turret eases toward the target and does not snap onto it;
  // the two seconds below let it arrive.
  EXPECT_GT(after, 0);
  for (int i = 0; i < 120; ++i) e.frame(1.0f / 60);
  EXPECT_LT(tl::Quat::angle(turret.rotation(), tl::Quat::look_rotation({1, 0, 0})), 0.1f);
}

}  // namespace
