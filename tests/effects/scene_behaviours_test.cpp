// The small stand-alone scene behaviours, each on a bare scene driven frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/CameraRotate.h"
#include "effects/CameraShake.h"
#include "effects/CurveSlider.h"
#include "effects/LookAtCamera.h"
#include "effects/Rotate.h"
#include "effects/Tweening.h"
#include "effects/UnscaledTimeParticle.h"
#include "effects/WaterEffect.h"
#include "effects/WaterShader.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace {

// Checks small scene behaviours by placing each on objects in an empty scene, stepping the engine
// by hand and comparing the outcome with values worked out from elapsed time, input or noise. The
// Effects fixture owns the engine and opens that scene; Orbit extends it with a camera circling a
// vehicle and a way to fake touches. Tests fill in public fields first and then run frames,
// because much of the work happens inside the engine's frame step. The time scale belongs to the
// engine, so case loops that change it put it back before the next case.
constexpr float kDt = 1.0f / 60;

struct Effects : ::testing::Test {
  tl::Engine e;
  void SetUp() override {
    e.echo_log = false;
    e.register_scene("Empty", 0, [](tl::Scene&) {});
    e.open_scene("Empty");
  }
  tl::Scene& scene() { return *e.active_scene(); }
  // The default step makes frames(30) half a second of real time; a dt of 0 runs a frame without
  // advancing the clock.
  void frames(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) e.frame(dt);
  }
  // Looks for a substring, so the word may sit inside a longer message. "disable" does not contain
  // "enable", so one Tweening message cannot satisfy the check for the other.
  bool logged(const std::string& line) const {
    for (auto& l : e.log_lines())
      if (l.find(line) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Effects, CurveSliderFillsHalfACircle) {
  struct Case {
    float value, fill, knob_z;
  };
  // Fill is value / 200 and the knob turns back 1.8 degrees per unit: 50 gives a fill of 0.25 and
  // -90 degrees, which reads as 270.
  for (Case c : {Case{0, 0, 0}, Case{50, 0.25f, 270}, Case{100, 0.5f, 180}}) {
    tl::Object& bar = scene().create("Bar");
    auto& img = bar.add<tl::Image>();
    tl::Object& knob = scene().create("Knob");
    auto& curve = bar.add<CurveSlider>();
    curve._Bar = &img;
    curve.button = &knob.add<tl::RectTransform>();
    curve._ScopeValue = c.value;
    frames(1);
    EXPECT_NEAR(img.fill_amount(), c.fill, 1e-6) << c.value;
    const float z = knob.local_euler_angles().z;
    // Adding a turn before fmod folds a negative angle into 0 to 360, so -90 and 270 compare
    // equal.
    EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), c.knob_z, 1e-3) << c.value;
    EXPECT_NEAR(knob.local_euler_angles().x, 0, 1e-3);
  }
}

TEST_F(Effects, UnscaledTimeParticleKeepsParticlesMovingOnlyInDeepSlowMotion) {
  struct Case {
    float time_scale;
    bool boosted;
  };
  // The switch lies somewhere between 0.0099 and 0.02: scales on the low side get the boost, the
  // others run at their plain scaled speed.
  for (Case c : {Case{0.00125f, true}, Case{0.02f, false}, Case{0.0099f, true}, Case{1, false}}) {
    tl::Object& fx = scene().create("Fx");
    auto& ps = fx.add<tl::ParticleSystem>();
    ps.looping = true;
    tl::Object& child = scene().create("Sparks", &fx);
    auto& child_ps = child.add<tl::ParticleSystem>();
    child_ps.looping = true;
    fx.add<UnscaledTimeParticle>().particleSystem = &ps;
    frames(1);  // first frame: everything starts playing
    // Baselines are taken after the first frame, so only the ten slowed frames are measured.
    const float before = ps.time(), child_before = child_ps.time();
    e.time().time_scale = c.time_scale;
    frames(10);
    const float own = 10 * kDt * c.time_scale;  // what the systems advance by themselves
    // A boosted system gains the unscaled time on top of its own: at 0.00125 that is 0.0002 +
    // 0.1667 s over ten frames.
    const float expected = own + (c.boosted ? 10 * kDt : 0);
    EXPECT_NEAR(ps.time() - before, expected, 1e-4) << c.time_scale;
    EXPECT_NEAR(child_ps.time() - child_before, expected, 1e-4) << "children follow, scale " << c.time_scale;
    e.time().time_scale = 1;
    scene().destroy(fx);
    frames(1);
  }
}

TEST_F(Effects, RotateTurnsAboutItsOwnUpAxisWithGameTime) {
  struct Case {
    int speed;
    float time_scale, yaw;
  };
  // Yaw is speed times scaled seconds: 100 * 0.5 = 50, half of that at half scale, and -40 * 0.5 =
  // -20, read back as 340.
  for (Case c : {Case{100, 1, 50}, Case{100, 0.5f, 25}, Case{-40, 1, 340}}) {
    tl::Object& holder = scene().create("Tilted");
    // The tilted parent separates the spinner's own up axis from the world's; a turn about world
    // up would not show as pure local yaw.
    holder.set_rotation(tl::Quat::euler(0, 0, 90));
    tl::Object& o = scene().create("Spinner", &holder);
    o.add<Rotate>().speed = c.speed;
    e.time().time_scale = c.time_scale;
    frames(1, 0);  // first-frame steps only
    frames(30);    // 0.5 s of real time
    EXPECT_NEAR(o.local_euler_angles().y, c.yaw, 0.01) << c.speed << " at " << c.time_scale;
    EXPECT_NEAR(o.local_euler_angles().x, 0, 0.01);
    e.time().time_scale = 1;
    scene().destroy(holder);
  }
}

struct Orbit : Effects {
  tl::Object* cam_obj = nullptr;
  tl::Camera* cam = nullptr;
  CameraRotate* rot = nullptr;
  tl::Object* centre = nullptr;
  // The base SetUp has to come first, since scene() needs an open scene. The camera starts 10
  // behind the centre and 2 above it.
  void SetUp() override {
    Effects::SetUp();
    centre = &scene().create("Vehicle");
    centre->set_position({5, 0, 5});
    cam_obj = &scene().create("Cam");
    cam_obj->tag = "MainCamera";
    cam_obj->set_position({5, 2, -5});
    cam = &cam_obj->add<tl::Camera>();
    rot = &cam_obj->add<CameraRotate>();
    rot->vehicleRoot = centre;
  }
  // Replaces the whole touch list with count fingers that share one position, delta and phase and
  // differ only in id.
  void touch(tl::TouchPhase phase, float dx, int count = 1) {
    e.input().touches.clear();
    for (int i = 0; i < count; ++i) e.input().touches.push_back({i, {100, 100}, {dx, 0}, phase});
  }
  // Heading of the camera around the centre in degrees, from +z towards +x, ignoring height. It
  // starts at 180, right on the wrap, which is why the tests compare headings through delta_angle.
  float orbit_angle() const {
    tl::Vec3 d = cam_obj->position() - centre->position();
    return std::atan2(d.x, d.z) * tl::kRad2Deg;
  }
};

TEST_F(Orbit, WithTheButtonAndNoTouchTheFieldOfViewIsExactlySixty) {
  rot->checkbutton = true;
  cam->field_of_view = 47;
  // Exact equality from the first frame on shows that the value is set outright, not eased from 47
  // towards 60.
  for (int i = 0; i < 20; ++i) {
    frames(1);
    ASSERT_EQ(cam->field_of_view, 60.0f) << "frame " << i;
  }
}

TEST_F(Orbit, DriftsAroundTheCentreAtTheIdleSpeedWithoutTouches) {
  const float r0 = tl::distance(cam_obj->position(), centre->position());
  const float a0 = orbit_angle();
  float x = 0, total = 0;
  for (int i = 0; i < 120; ++i) {
    frames(1);
    // Repeats the expected smoothing: each frame x closes 3/60, or 5%, of the gap to the idle
    // speed. x is in degrees per frame, so the sum of its values is the angle travelled.
    x = tl::lerpf(x, rot->cameraRotateSpeed * 0.02f, 3 * kDt);
    total += x;
    ASSERT_NEAR(rot->x, x, 1e-6);
  }
  EXPECT_NEAR(tl::distance(cam_obj->position(), centre->position()), r0, 1e-3) << "orbit keeps its radius";
  EXPECT_NEAR(tl::delta_angle(a0, orbit_angle()), total, 1e-2);
  EXPECT_NEAR(cam_obj->position().y, 2, 1e-4) << "about the vertical axis";
}

TEST_F(Orbit, ADragSteersTheOrbitAndTheFieldOfViewFollowsTheButton) {
  struct Case {
    bool button;
    float fov_before, fov_after;
  };
  const float t = kDt;
  // With the button the view snaps to 40 from either start. Without it a wide view is first cut to
  // 60, so 75 ends at 60, while 45 eases by 1/60 of the gap to 45.25.
  for (Case c : {Case{true, 75, 40}, Case{true, 50, 40}, Case{false, 75, tl::lerpf(60, 60, t)},
                 Case{false, 45, tl::lerpf(45, 60, t)}}) {
    rot->checkbutton = c.button;
    // Cleared for each case because the orbit speed carries over between frames and the check
    // below assumes a start from rest.
    rot->x = 0;
    cam->field_of_view = c.fov_before;
    touch(tl::TouchPhase::Moved, 10);  // clamped to 2
    frames(1);
    EXPECT_NEAR(rot->x, tl::lerpf(0, 2 * rot->cameraRotateSpeed, 3 * kDt), 1e-6);
    EXPECT_NEAR(cam->field_of_view, c.fov_after, 1e-5) << c.button << " from " << c.fov_before;
  }
}

TEST_F(Orbit, OneStillTouchHoldsTheOrbitSpeedAndFieldOfView) {
  rot->checkbutton = true;
  rot->x = 0.7f;
  cam->field_of_view = 52;
  const float a0 = orbit_angle();
  touch(tl::TouchPhase::Stationary, 0);
  frames(1);
  EXPECT_EQ(rot->x, 0.7f);
  EXPECT_EQ(cam->field_of_view, 52.0f);
  // One frame at x = 0.7 turns the camera 0.7 degrees: a resting finger freezes the speed, not the
  // motion.
  EXPECT_NEAR(tl::delta_angle(a0, orbit_angle()), 0.7f, 1e-3) << "still orbits by x";
  touch(tl::TouchPhase::Moved, 1, 2);  // two fingers count as no drag
  frames(1);
  EXPECT_EQ(cam->field_of_view, 60.0f);
}

TEST_F(Effects, WaterScrollsFourTilesOncePerFrameWithGameTime) {
  tl::Object& water = scene().create("Water");
  auto& fx = water.add<WaterEffect>();
  std::vector<tl::MaterialPtr> mats;
  for (int i = 0; i < 5; ++i) {
    tl::Object& tile = scene().create("Tile", &water);
    auto& r = tile.add<tl::MeshRenderer>();
    mats.push_back(tl::make_material("w", tl::Color::white()));
    // The test keeps the same material pointers it hands to the renderers, so it can read the
    // offsets directly.
    r.set_material(mats.back());
    fx.rend.emplace_back(&r);
  }
  e.time().time_scale = 0.5f;
  for (int f = 0; f < 6; ++f) {
    frames(1);
    // The offset is the scaled clock times 0.25, so at half scale a 1/60 s frame adds about 0.002.
    // A second call within a frame must not add more.
    const float expected = static_cast<float>(e.time().time) * 0.25f;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(mats[i]->texture_offset("_MainTex").x, expected, 1e-6) << f;
    EXPECT_EQ(mats[4]->texture_offset("_MainTex").x, 0) << "only four tiles scroll";
  }
  // One pending call at a time: the loop does not multiply.
  EXPECT_TRUE(fx.is_invoking("WaterMove"));
  fx.cancel_invoke("WaterMove");
  EXPECT_FALSE(fx.is_invoking("WaterMove"));
}

TEST_F(Effects, WaterWithMissingTilesStillScrollsTheOnesItHas) {
  tl::Object& water = scene().create("Water");
  auto& fx = water.add<WaterEffect>();
  auto& r = water.add<tl::MeshRenderer>();
  r.set_material(tl::make_material("w", tl::Color::white()));
  // The empty reference comes first, so the loop has to step over it to reach the valid renderer,
  // and the list is also shorter than four.
  fx.rend = {tl::Ref<tl::Renderer>(), tl::Ref<tl::Renderer>(&r)};
  frames(3);
  EXPECT_GT(r.material()->texture_offset("_MainTex").x, 0);
}

TEST_F(Effects, WaterShaderAsksTheSceneCameraForDepth) {
  tl::Object& cam = scene().create("Cam");
  auto& c = cam.add<tl::Camera>();
  scene().create("Water").add<WaterShader>().SceneCam = &c;
  // Adding the component changes nothing yet; the flag is switched on during the first frame.
  EXPECT_FALSE(c.depth_texture);
  frames(1);
  EXPECT_TRUE(c.depth_texture);
}

TEST_F(Effects, CameraShakeStaysWithinItsRadiiAndMovesSmoothly) {
  tl::Object& cam = scene().create("Cam");
  cam.set_position({1, 2, 3});
  auto& shake = cam.add<CameraShake>();
  frames(1);
  // The rest position is captured before any shake is applied, and later offsets are measured from
  // it.
  EXPECT_EQ(shake.initPos, (tl::Vec3{1, 2, 3}));
  // The two radii add up when both motions point the same way, so their sum bounds each axis.
  const float reach = shake.bigRadius + shake.smallRadius;
  tl::Vec3 prev = cam.position();
  float travelled = 0;
  for (int i = 0; i < 600; ++i) {
    frames(1);
    tl::Vec3 p = cam.position();
    ASSERT_LE(std::fabs(p.x - 1), reach + 1e-4);
    ASSERT_LE(std::fabs(p.y - 2), reach + 1e-4);
    ASSERT_EQ(p.z, 3.0f) << "the shake is in the view plane";
    ASSERT_LT(tl::distance(p, prev), 0.25f) << "no jumps between frames";
    travelled += tl::distance(p, prev);
    prev = p;
  }
  // The checks in the loop would also pass for a camera that never moved; the summed path rules
  // that out.
  EXPECT_GT(travelled, 1.0f) << "it does shake";
}

TEST(NoiseSource, IsSmoothAndWithinItsRange) {
  // lo and hi start at the opposite ends of the range, so the samples pull them apart.
  float lo = 1, hi = 0, prev = NoiseSource::perlin(0.3f, 0.7f);
  for (int i = 1; i < 5000; ++i) {
    // Coordinates come from the index instead of a running sum, so rounding does not build up over
    // 5000 steps.
    const float x = 0.3f + static_cast<float>(i) * 0.003f, y = 0.7f + static_cast<float>(i) * 0.002f;
    const float v = NoiseSource::perlin(x, y);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 1);
    ASSERT_LT(std::fabs(v - prev), 0.02f) << "at " << x << ", " << y;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    prev = v;
  }
  EXPECT_LT(lo, 0.3f);
  EXPECT_GT(hi, 0.7f);
  // Reading 0.25 s at speed 2 moves the point by 0.5 on both axes, from 0.5 to 1. The result then
  // maps noise from 0..1 to -1..1.
  NoiseSource n{{0.5f, 0.5f}, 2};
  const float r = n.read(0.25f);
  EXPECT_EQ(n.point, (tl::Vec2{1, 1}));
  EXPECT_FLOAT_EQ(r, 2 * NoiseSource::perlin(1, 1) - 1);
}

TEST_F(Effects, LookAtCameraFacesTheMainCameraEveryFrameOrOnce) {
  tl::Object& cam = scene().create("Main");
  cam.tag = "MainCamera";
  cam.add<tl::Camera>();
  cam.set_position({0, 0, 10});
  scene().create("Other").add<tl::Camera>();  // untagged: not the main camera

  tl::Object& follow = scene().create("Billboard");
  follow.add<LookAtCamera>();
  tl::Object& once = scene().create("Sign");
  once.add<LookAtCamera>().lookOnlyOnAwake = true;
  frames(1);
  // Both forwards are unit vectors, so a dot product of 1 means the same direction; roll is not
  // checked.
  for (tl::Object* o : {&follow, &once}) EXPECT_NEAR(tl::dot(o->forward(), {0, 0, 1}), 1, 1e-5) << o->name;

  cam.set_position({10, 0, 0});
  frames(1);
  EXPECT_NEAR(tl::dot(follow.forward(), {1, 0, 0}), 1, 1e-5);
  EXPECT_NEAR(tl::dot(once.forward(), {0, 0, 1}), 1, 1e-5) << "faced it on start only";
  // Calling the method by name turns the sign again, so the once-only flag limits the automatic
  // calls and not LookCam itself.
  ASSERT_TRUE(once.get<LookAtCamera>()->call("LookCam"));
  EXPECT_NEAR(tl::dot(once.forward(), {1, 0, 0}), 1, 1e-5);
}

TEST_F(Effects, LookAtCameraWithoutAnyCameraDoesNothing) {
  tl::Object& o = scene().create("Billboard");
  // A rotation other than identity makes an unwanted reset visible as well as an unwanted turn.
  o.set_rotation(tl::Quat::euler(0, 30, 0));
  o.add<LookAtCamera>();
  frames(3);
  EXPECT_NEAR(o.euler_angles().y, 30, 1e-3);
}

TEST_F(Effects, TweeningSlidesTheButtonInWhenShownAndParksItWhenHidden) {
  tl::Object& panel = scene().create("Panel");
  tl::Object& button = scene().create("Button", &panel);
  button.local_position = {-3, 0.5f, 0.25f};
  // The panel is hidden while the button list is filled, so the enable step that starts the slide
  // already sees the button.
  panel.set_active(false);
  auto& tw = panel.add<Tweening>();
  tw.Buttons = {&button};
  panel.set_active(true);
  EXPECT_TRUE(logged("enable"));
  frames(40);  // 0.67 s: the 0.5 s tween is over
  EXPECT_NEAR(button.local_position.x, 0, 1e-4);
  EXPECT_NEAR(button.local_position.y, 0.5f, 1e-6);

  // Raising the panel by 7 tells world from local height: the parked button must read 7 + 0.5 =
  // 7.5. Parking happens within set_active, with no frame in between.
  panel.set_position({0, 7, 0});
  panel.set_active(false);
  EXPECT_TRUE(logged("disable"));
  EXPECT_NEAR(button.position().x, 1.8f, 1e-5);
  EXPECT_NEAR(button.position().y, 7.5f, 1e-5) << "y and z kept";
  EXPECT_NEAR(button.position().z, 0.25f, 1e-5);
}

TEST_F(Effects, TweeningWithNoButtonsOnlyLogs) {
  tl::Object& panel = scene().create("Panel");
  // Buttons stays empty, so both the enable and disable steps must cope with having no element to
  // move.
  panel.add<Tweening>();
  panel.set_active(false);
  frames(1);
  EXPECT_TRUE(logged("enable"));
  EXPECT_TRUE(logged("disable"));
}

}  // namespace
