// The last shot's record and what the card reads from it, on the range with the real
// rig: a deer broadside at 150 m, shots held over it, swayed off it and into it.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/shooting/ScriptControls.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"
#include "tests/shooting/ShootingRange.h"

namespace {

constexpr float kRange = 150;
// Templates 3 and 7 fall under gravity; the rest fly straight.
constexpr int kDropping = 3, kFlat = 1;

struct ShotCard : range::Range {
  range::Animal deer;
  ShotRecorder* recorder = nullptr;
  void SetUp() override {
    Range::SetUp();
    // Two targets: this shot is not the last one, so the bullet flies without the follow camera.
    target_count = 2;
    build = [this](tl::Scene& s) {
      recorder = &s.create("ShotRecorder").add<ShotRecorder>();
      deer = range::add_animal(s, {2, 1.2f, kRange});
    };
    open();
    frames(60);
  }
  // Aims at `point`, lets `sway` (degrees of pitch per frame, as the scope's sway adds
  // them) carry the sight for half a second, fires and waits for the record to end.
  const shot::Record& fire_at(tl::Vec3 point, int bullet_template, float sway = 0) {
    EXPECT_TRUE(run_until([&] { return gun().gunState == 0 && gun().AmmoIn >= 1; }, 600));
    gun().currentbullet = bullet_template;
    // The sway only runs with the scope up.
    if (sway != 0 && !gun().Zooming) tl::shooting_controls::zoom(e);
    EXPECT_TRUE(tl::shooting_controls::aim_at(e, point));
    for (int i = 0; i < 30; ++i) {
      look().noisedeltaY = sway;
      frames(1);
    }
    look().noisedeltaY = 0;
    EXPECT_TRUE(tl::shooting_controls::fire(e));
    int serial = recorder->last().serial;
    EXPECT_TRUE(run_until([&] { return recorder->last().serial > serial && recorder->last().finished; }, 600));
    return recorder->last();
  }
  tl::Vec3 heart() const { return deer.heart->position(); }
  float back_top() const { return deer.lungs->position().y + 0.22f; }
};

// Drop below the bore line of a world point, worked out here from the record's own muzzle and bore.
float drop_of(const shot::Record& r, tl::Vec3 p) {
  tl::Vec3 d = p - r.muzzle;
  float s = tl::dot(d, r.bore);
  tl::Vec3 up = (tl::Vec3::up() - r.bore * r.bore.y).normalized();
  return -tl::dot(d - r.bore * s, up);
}

TEST_F(ShotCard, PathIsEveryPhysicsStepFromMuzzleToStrikeAndTheCardsDropMatchesIt) {
  // A bank behind the deer stops what passes under it.
  range::add_wall(scene(), "Bank", {0, 0, 220}, {40, 10, 2});
  frames(2);
  const shot::Record& r = fire_at(heart(), kDropping);
  ASSERT_TRUE(r.finished);
  ASSERT_FALSE(r.strikes.empty());
  ASSERT_GE(r.points.size(), 8u);
  EXPECT_TRUE(r.drops);
  // Samples sit one physics step apart in time, and the muzzle comes first.
  EXPECT_LT(tl::distance(r.points.front(), r.muzzle), 1e-4f);
  for (size_t i = 1; i + 1 < r.points.size(); ++i) EXPECT_NEAR(r.times[i] - r.times[i - 1], 0.02f, 1e-5f);
  // Each step covers muzzle velocity x step length.
  EXPECT_NEAR(tl::distance(r.points[1], r.points[2]), r.muzzle_velocity * 0.02f, 0.05f);
  EXPECT_EQ(tl::distance(r.points.back(), r.strikes.front().point), 0);

  shot::Reading card = shot::read(r);
  ASSERT_TRUE(card.valid);
  float recorded = drop_of(r, r.points.back());
  EXPECT_NEAR(card.drop, recorded, 0.01f);
  // The bullet really fell: a 219 m flight at these speeds drops a good 40 cm.
  EXPECT_GT(card.drop, 0.4f);
  EXPECT_NEAR(card.distance, 219, 1);
  EXPECT_EQ(r.strikes.front().name, "Bank");
  EXPECT_NEAR(card.time, card.distance / r.muzzle_velocity, 0.03f);
  EXPECT_NEAR(card.speed, r.muzzle_velocity, 5);
  EXPECT_NEAR(card.energy, 0.5f * r.mass * card.speed * card.speed, 1);
  // The drop read anywhere along the path agrees with the samples around it.
  for (size_t i = 1; i < r.points.size(); ++i) {
    float s = tl::dot(r.points[i] - r.muzzle, r.bore);
    EXPECT_NEAR(shot::drop_at(r, s), drop_of(r, r.points[i]), 0.01f) << "sample " << i;
  }
}

TEST_F(ShotCard, ShotHeldOverTheBackReadsAsAHoldAtItsRange) {
  struct Case {
    int bullet;
    float above_back;   // where the crosshair sat over the back, m
    const char* advice;
  };
  const Case cases[] = {
      {kDropping, 0.6f, "the bullet drops "},
      {kFlat, 0.3f, "this load flies flat there, hold lower"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bullet);
    tl::Vec3 aim = heart();
    aim.y = back_top() + c.above_back;
    const shot::Record& r = fire_at(aim, c.bullet);
    shot::Reading card = shot::read(r);
    EXPECT_FALSE(card.hit);
    EXPECT_TRUE(card.zones.empty());
    float over = c.above_back - (c.bullet == kDropping ? shot::drop_at(r, kRange) : 0);
    ASSERT_EQ(card.verdict.rfind("passed ", 0), 0u) << card.verdict;
    EXPECT_NEAR(std::stof(card.verdict.substr(7)), over * 100, 2) << card.verdict;
    EXPECT_NE(card.verdict.find(" cm over the back at 150 m: "), std::string::npos) << card.verdict;
    EXPECT_NE(card.verdict.find(c.advice), std::string::npos) << card.verdict;
    EXPECT_NE(card.verdict.find("hold"), std::string::npos);
    if (c.bullet == kDropping) {
      EXPECT_NE(card.verdict.find(shot::length_text(shot::drop_at(r, kRange)) + " there"), std::string::npos) << card.verdict;
    }
    frames(90);
  }
}

TEST_F(ShotCard, SwayThatCarriedTheAimOffTheAnimalIsNamed) {
  // 0.02 degrees a frame for half a second lifts the sight about 1.5 m at 150 m.
  const shot::Record& r = fire_at(heart(), kFlat, 0.02f);
  shot::Reading card = shot::read(r);
  EXPECT_FALSE(card.hit);
  const std::string head = "sway moved the aim ";
  ASSERT_EQ(card.verdict.rfind(head, 0), 0u) << card.verdict;
  EXPECT_NE(card.verdict.find(" high as you fired; hold your breath"), std::string::npos) << card.verdict;
  // The figure is the sway's lift at the animal's range.
  float said = std::stof(card.verdict.substr(head.size()));
  float lift = kRange * std::tan(30 * 0.02f * tl::kDeg2Rad);
  EXPECT_NEAR(said, lift, 0.25f * lift) << card.verdict;
}

TEST_F(ShotCard, HeartShotListsTheZonesCrossedAndSaysTheHoldWasRight) {
  // Held over by the drop, the dropping load meets the heart.
  gun().currentbullet = kDropping;
  const shot::Record& probe = fire_at(heart(), kDropping);
  float drop = shot::drop_at(probe, kRange);
  frames(90);
  tl::Vec3 aim = heart() + tl::Vec3{0, drop, 0};
  const shot::Record& r = fire_at(aim, kDropping);
  shot::Reading card = shot::read(r);
  ASSERT_FALSE(card.zones.empty());
  EXPECT_EQ(card.zones.front(), "Heart");
  EXPECT_TRUE(card.hit);
  EXPECT_EQ(card.verdict.rfind("heart shot at ", 0), 0u) << card.verdict;
  EXPECT_NE(card.verdict.find("your hold over allowed for it"), std::string::npos) << card.verdict;
}

TEST_F(ShotCard, ShotIntoCoverStopsTheCardAtTheCover) {
  tl::Object& rock = range::add_wall(scene(), "Rock", {2, 1, 60}, {3, 3, 1});
  (void)rock;
  frames(2);
  const shot::Record& r = fire_at(heart(), kFlat);
  shot::Reading card = shot::read(r);
  EXPECT_NEAR(card.distance, 59.5f, 1);
  EXPECT_EQ(card.verdict.rfind("struck Rock at 60 m, short of the deer at 150 m", 0), 0u) << card.verdict;
}

}  // namespace
