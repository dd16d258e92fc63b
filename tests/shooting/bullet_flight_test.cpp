// The bullet's flight: launch sweep, swept strikes in distance order, pass-through tags,
// strike limits, life time, and the detectors that tell the action camera's preset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shooting/ActionCamera.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// The tests fire real bullets through a small scene and check a text log of what happened, in
// order. The recorders sit on scene objects and have no path back to the fixture, so note()
// reaches the log through this pointer. The fixture sets it before a scene opens and clears it
// afterwards; while it is null, notes are dropped.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

class PresetRecorder : public tl::ActionPreset {
  TL_COMPONENT(PresetRecorder, tl::ActionPreset)
 public:
  void Shoot(tl::Object&) override { note("Shoot"); }
  void FirstDetected(tl::ShotSource&, tl::HitReceiver& t, tl::Vec3) override { note("First:" + t.object().name); }
  void TargetDetected(tl::ShotSource&, tl::HitReceiver& t, tl::Vec3) override { note("Near:" + t.object().name); }
  void TargetHited(tl::ShotSource&, tl::HitReceiver& t, tl::Vec3) override { note("Hit:" + t.object().name); }
  void OnBulletDestroy() override { note("Spent"); }
};
TL_DESCRIBE(PresetRecorder) {}

// Notes every strike with the bullet's state at that moment.
class StrikeRecorder : public tl::HitReceiver {
  TL_COMPONENT(StrikeRecorder, tl::HitReceiver)
 public:
  void OnHit(const tl::RaycastHit&, tl::ShotSource& bullet) override {
    auto& b = dynamic_cast<AS_Bullet&>(bullet);
    // The count is read before this strike is added to it, so the first receiver struck logs 0 and
    // the second 1.
    note("Strike:" + object().name + (b.firsthited ? " launch" : " flight") + " count " + std::to_string(b.hitcount));
  }
};
TL_DESCRIBE(StrikeRecorder) {}

struct Flight : range::Range {
  std::vector<std::string> log;
  void SetUp() override {
    Range::SetUp();
    g_log = &log;
    with_hud = false;
  }
  // The log dies with the fixture, so the pointer must not outlive it.
  void TearDown() override { g_log = nullptr; }
  void open_with(std::function<void(tl::Scene&)> f) {
    // The recorder goes onto the camera before f adds its own objects. f is captured by value
    // because build stays in the fixture after this call returns.
    build = [this, f](tl::Scene& s) {
      auto* cam = rig.action_camera->get<tl::ActionCamera>();
      auto& rec = rig.action_camera->add<PresetRecorder>();
      // With the recorder as the only preset in the list, the camera's reports all land in the
      // log.
      cam->presets = {tl::Ref<tl::ActionPreset>(&rec)};
      f(s);
    };
    open();
    frames(2);
  }
  tl::Object& receiver(const std::string& name, tl::Vec3 at, tl::Vec3 size, std::string tag = "Untagged") {
    tl::Object& o = range::add_wall(scene(), name, at, size);
    o.tag = std::move(tag);
    o.add<StrikeRecorder>();
    return o;
  }
  // A bullet of the given template leaving `from` along `dir`, flight already enabled.
  AS_Bullet& fire(tl::Vec3 from, tl::Vec3 dir, int variant = 6, std::function<void(AS_Bullet&)> tweak = {}) {
    tl::Object& tpl = tl::shooting_parts::bullet_template(scene(), 0, variant);
    tl::Object& b = scene().instantiate(tpl, from, tl::Quat::look_rotation(dir));
    auto* flight = b.get<AS_Bullet>();
    // Limits such as HitCountMax must be in place before the flight is enabled and takes its first
    // step.
    if (tweak) tweak(*flight);
    flight->set_enabled(true);
    return *flight;
  }
  bool has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  int count_prefix(const std::string& p) const {
    int n = 0;
    // rfind from position 0 can match only at the start of the string, so this is a prefix test;
    // each match adds 1.
    for (auto& s : log) n += s.rfind(p, 0) == 0;
    return n;
  }
};

TEST_F(Flight, WallWithinTwentyMetresIsStruckByTheLaunchSweep) {
  open_with([](tl::Scene&) {});
  receiver("Wall", {0, 1.5f, 12}, {6, 6, 0.5f});
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1});
  // The reference turns false once the bullet is removed, whereas b must not be touched after
  // that.
  tl::Ref<tl::Object> obj = b.object().ref();
  frames(1);
  // Comparing the whole log also proves that the launch strike, at under 12 m, produced no First,
  // Near or Hit report.
  EXPECT_EQ(log, (std::vector<std::string>{"Shoot", "Strike:Wall launch count 0", "Spent"}));
  EXPECT_FALSE(has("Hit:Wall"));
  EXPECT_FALSE(obj);  // gone at the end of that step's frame
}

TEST_F(Flight, RayThroughZoneAndBodyStrikesBothNearestFirst) {
  open_with([](tl::Scene&) {});
  // The far collider sits inside the near one, as a heart inside a body.
  receiver("Body", {0, 1.5f, 60}, {1, 1, 2});
  // The ray enters Body at z 59 and Heart at z 60.15, so Body has to be struck first although both
  // lie on the same line.
  receiver("Heart", {0, 1.5f, 60.3f}, {0.3f, 0.3f, 0.3f});
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1});
  tl::Ref<tl::Object> obj = b.object().ref();
  ASSERT_TRUE(run_until([&] { return !obj; }, 30));
  ASSERT_EQ(count_prefix("Strike:"), 2);
  EXPECT_TRUE(has("Strike:Body flight count 0"));
  EXPECT_TRUE(has("Strike:Heart flight count 1"));
  // Positions in the log stand for order in time. A missing entry would be reported by the two
  // checks above.
  EXPECT_LT(std::find(log.begin(), log.end(), "Strike:Body flight count 0") - log.begin(),
            std::find(log.begin(), log.end(), "Strike:Heart flight count 1") - log.begin());
  EXPECT_TRUE(has("Hit:Body"));
  EXPECT_TRUE(has("Hit:Heart"));
}

TEST_F(Flight, HitCountMaxOneStrikesOnlyTheNearest) {
  open_with([](tl::Scene&) {});
  receiver("Body", {0, 1.5f, 60}, {1, 1, 2});
  receiver("Heart", {0, 1.5f, 60.3f}, {0.3f, 0.3f, 0.3f});
  // Same two colliders as in the test before, but the strike on Body uses up the limit, so Heart
  // behind it gets none.
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1}, 6, [](AS_Bullet& f) { f.HitCountMax = 1; });
  tl::Ref<tl::Object> obj = b.object().ref();
  ASSERT_TRUE(run_until([&] { return !obj; }, 30));
  EXPECT_EQ(count_prefix("Strike:"), 1);
  EXPECT_TRUE(has("Strike:Body flight count 0"));
}

TEST_F(Flight, PlayerTaggedColliderIsPassedThrough) {
  open_with([](tl::Scene&) {});
  receiver("Guide", {0, 1.5f, 40}, {2, 2, 1}, "Player");
  receiver("Target", {0, 1.5f, 70}, {2, 2, 1});
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1});
  tl::Ref<tl::Object> obj = b.object().ref();
  ASSERT_TRUE(run_until([&] { return !obj; }, 30));
  EXPECT_FALSE(has("Strike:Guide flight count 0"));
  // Count 0 here shows that passing through Guide did not use up a strike either.
  EXPECT_TRUE(has("Strike:Target flight count 0"));
}

TEST_F(Flight, ColliderBehindTheLaunchDirectionIsNotStruck) {
  open_with([](tl::Scene&) {});
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1});
  // Swept rays start behind the bullet: a collider there is more than 60° off the launch line.
  receiver("Behind", {0, 1.5f, -1}, {2, 2, 0.5f});
  tl::Ref<tl::Object> obj = b.object().ref();
  frames(5);
  EXPECT_EQ(count_prefix("Strike:"), 0);
  // The bullet is still flying, so the collider behind did not quietly end it.
  EXPECT_TRUE(obj);
}

TEST_F(Flight, BulletThatMeetsNothingIsRemovedAfterItsLifeAndTheViewReturns) {
  open_with([](tl::Scene&) {});
  frames(60);
  // This shot goes through the rifle instead of fire(), because the camera reset checked below
  // belongs to the rifle.
  Gun& g = gun();
  look().turn_to(rig.sight_camera->position() + tl::Vec3{0, 0.5f, 1});  // into the sky
  g.Shoot();
  tl::Ref<tl::Object> obj = g.bullet;
  ASSERT_TRUE(obj);
  auto* flight = obj->get<AS_Bullet>();
  // Life is measured from the start of the flight, not from the trigger, so the clock is read only
  // once the flight has started.
  ASSERT_TRUE(run_until([&] { return flight->started(); }, 5));
  double launch = e.time().time;
  ASSERT_TRUE(run_until([&] { return !obj; }, 400));
  EXPECT_NEAR(e.time().time - launch, 3.0, 0.05);
  EXPECT_EQ(count_prefix("Strike:"), 0);
  // The rifle's camera reset ran: follow camera home again, plain crosshair shown.
  tl::Object& fc = *rig.follow_camera;
  // The parent is checked first because the local position and angles below mean something only
  // relative to the sight camera.
  EXPECT_EQ(fc.parent(), rig.sight_camera);
  EXPECT_NEAR(fc.local_position.x, -0.545f, 1e-5f);
  EXPECT_NEAR(fc.local_position.z, -0.982f, 1e-5f);
  EXPECT_NEAR(fc.local_euler_angles().y, 27.055f, 1e-3f);
  EXPECT_TRUE(g.simpleAim->object().active_self());
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
}

TEST_F(Flight, LaunchDetectorReportsEveryReceiverAhead) {
  open_with([](tl::Scene&) {});
  receiver("Near", {0, 1.5f, 300}, {2, 2, 1});
  receiver("Far", {0, 1.5f, 600}, {2, 2, 1});
  fire({0, 1.5f, 0}, {0, 0, 1});
  // One frame is enough: the reports come from looking ahead, long before the bullet could cover
  // 300 m. Near stands in front of Far, so a search that stopped at the first collider would miss
  // Far.
  frames(1);
  EXPECT_TRUE(has("First:Near"));
  EXPECT_TRUE(has("First:Far"));
}

TEST_F(Flight, NearTargetIsReportedOncePerBullet) {
  open_with([](tl::Scene&) {});
  receiver("Close", {0, 1.5f, 150}, {2, 2, 1});
  AS_Bullet& b = fire({0, 1.5f, 0}, {0, 0, 1});
  tl::Ref<tl::Object> obj = b.object().ref();
  ASSERT_TRUE(run_until([&] { return !obj; }, 60));
  // The bullet spends many frames closing in on the target, and the log is read after its whole
  // life, so a report repeated per frame would show here.
  EXPECT_EQ(count_prefix("Near:Close"), 1);
}

TEST_F(Flight, PredictionUnderGravityFollowsTheDrop) {
  open_with([](tl::Scene&) {});
  const float range_m = 400;
  const float speed = tl::shooting_parts::bullet_template(scene(), 0, 3).get<AS_Bullet>()->MuzzleVelocity;
  // Fall during the flight time t = range / speed is g t² / 2. At 800 m/s, t would be 0.5 s and
  // the drop about 1.23 m. The drop must exceed 0.5 m, half the decoy's height, for the path to
  // pass below the decoy.
  const float drop = 0.5f * 9.81f * (range_m / speed) * (range_m / speed);
  // Straight ahead would meet the decoy; the falling bullet meets the target below it.
  receiver("Decoy", {0, 30, range_m}, {1, 1, 1});
  receiver("Dropped", {0, 30 - drop, range_m}, {1, 0.5f, 1});
  AS_Bullet& b = fire({0, 30, 0}, {0, 0, 1}, 3);
  // Without gravity on this template the bullet would fly straight at the decoy and the test would
  // prove nothing.
  ASSERT_TRUE(b.get<tl::Rigidbody>()->use_gravity);
  frames(1);
  EXPECT_TRUE(has("First:Dropped")) << ::testing::PrintToString(log);
  EXPECT_FALSE(has("First:Decoy"));
}

}  // namespace
