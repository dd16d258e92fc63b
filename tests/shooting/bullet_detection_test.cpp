// The bullet's look ahead while a shot is followed: the three stages, the zone reward
// they pay once per shot, and the obstacles that end the follow.
#include <gtest/gtest.h>

#include "shooting/TimeManager.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// Away from the player's sight, whose aim ray raises the follow flag on its own.
constexpr tl::Vec3 kAside{100, 0, 0};

struct Detection : range::Range {
  tl::Object* probe = nullptr;
  bulletRayHit* stages = nullptr;
  void SetUp() override {
    Range::SetUp();
    open();
    frames(2);
    store->set_int("Coins", 1000);
  }
  // A bullet-like object holding still, so each physics step repeats the same rays.
  void place_probe(tl::Vec3 at, tl::Vec3 dir) {
    probe = &scene().create("Probe");
    probe->set_pose(at + kAside, tl::Quat::look_rotation(dir));
    // A bullet is in flight, so the rifle leaves the slow motion alone.
    gun().bullet = probe->ref();
    stages = &probe->add<bulletRayHit>();
    frames(1);
  }
  tl::Object& wall(const std::string& name, tl::Vec3 at, tl::Vec3 size) {
    return range::add_wall(scene(), name, at + kAside, size);
  }
  tl::Object& zone(const std::string& name, const std::string& tag, tl::Vec3 at, tl::Vec3 size) {
    tl::Object& z = wall(name, at, size);
    z.tag = tag;
    z.add<tl::BodyZone>();
    return z;
  }
  void physics_steps(int n) { frames(n, 0.02f); }
};

TEST_F(Detection, StagesRunOnlyWhileTheShotIsFollowed) {
  zone("Brain", "Brain", {0, 1.5f, 10}, {0.5f, 0.5f, 0.5f});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = false;
  physics_steps(3);
  EXPECT_FALSE(stages->firstDetecte);
  follow::followChk = true;
  physics_steps(1);
  // Stage 1 and 2 in one step: a receiver 2000 m and then 30 m ahead.
  EXPECT_TRUE(stages->firstDetecte);
  EXPECT_TRUE(stages->runningDetect);
}

TEST_F(Detection, TwoImpactStepsOnTheBrainPayOnce) {
  zone("Brain", "Brain", {0, 1.5f, 0.75f}, {0.5f, 0.5f, 0.5f});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  stages->firstDetecte = stages->runningDetect = true;
  physics_steps(2);
  EXPECT_TRUE(bulletRayHit::Bullet_hitted);
  EXPECT_EQ(coins(), 1400);
  EXPECT_EQ(store->get_int("LevelScore", 0), 400);
  EXPECT_TRUE(hit_text->active_self());
  EXPECT_EQ(text_of(hit_text), "BRAIN SHOT");
  EXPECT_EQ(text_of(score_text), "$400");
  // Within 10 m of a target the slow motion deepens, every step.
  auto* tm = rig.time_manager->get<TimeManager>();
  EXPECT_FLOAT_EQ(tm->slowDownFactor, 0.015f);
  EXPECT_FLOAT_EQ(tm->slowDownLength, 400);
  EXPECT_FLOAT_EQ(e.time().fixed_delta_time, 0.015f * 0.02f);
  EXPECT_NEAR(e.time().time_scale, 0.015f, 1e-4f);
  // The HUD hides the shot message 2.5 s of game time later.
  probe->set_active(false);
  rig.time_manager->get<TimeManager>()->DoSlowotion(1, 1);
  frames(145);
  EXPECT_TRUE(hit_text->active_self());
  frames(10);
  EXPECT_FALSE(hit_text->active_self());
  EXPECT_FALSE(score_text->active_self());
}

TEST_F(Detection, ZoneTableOfTheImpactStage) {
  struct Case {
    const char* tag;
    const char* hit;
    const char* score;
    int coins;
  };
  const Case cases[] = {{"Head", "HEAD SHOT", "$250", 250},
                        {"Brain", "BRAIN SHOT", "$400", 400},
                        {"Heart", "HEART SHOT", "$350", 350},
                        {"Lungs", "LUNGS SHOT", "$250", 250},
                        {"Body", "BODY SHOT", "$150", 150}};
  float x = 0;
  for (const Case& c : cases) {
    x += 10;
    zone(c.tag, c.tag, {x, 1.5f, 0.75f}, {0.5f, 0.5f, 0.5f});
    place_probe({x, 1.5f, 0}, {0, 0, 1});
    follow::followChk = true;
    bulletRayHit::Bullet_hitted = false;
    stages->firstDetecte = stages->runningDetect = true;
    int before = coins();
    physics_steps(1);
    EXPECT_EQ(coins() - before, c.coins) << c.tag;
    EXPECT_EQ(store->get_int("LevelScore", 0), c.coins) << c.tag;
    EXPECT_EQ(text_of(hit_text), c.hit);
    EXPECT_EQ(text_of(score_text), c.score);
    probe->set_active(false);
  }
}

TEST_F(Detection, RandomAnimalTagIsNoZone) {
  zone("Hare", "RandomAnimal", {0, 1.5f, 0.75f}, {0.5f, 0.5f, 0.5f});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  stages->firstDetecte = stages->runningDetect = true;
  physics_steps(2);
  EXPECT_EQ(coins(), 1000);
  EXPECT_FALSE(bulletRayHit::Bullet_hitted);
}

TEST_F(Detection, ZoneIsReadFromTheCollidedHitNearestTheBullet) {
  // Body in front, the heart behind it on the same line, rock far behind: the bullet is
  // about to enter the body, and that is what pays.
  zone("Body", "Body", {0, 1.5f, 0.8f}, {1, 1, 0.4f});
  zone("Heart", "Heart", {0, 1.5f, 1.4f}, {0.4f, 0.4f, 0.4f});
  wall("Rock", {0, 1.5f, 300}, {10, 10, 10});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  stages->firstDetecte = stages->runningDetect = true;
  physics_steps(1);
  EXPECT_EQ(text_of(hit_text), "BODY SHOT");
  EXPECT_EQ(coins(), 1150);
}

TEST_F(Detection, ObstacleNearestTheBulletPaysNothingAndKeepsTheShotOpen) {
  wall("Branch", {0, 1.5f, 0.6f}, {0.3f, 0.3f, 0.1f});
  zone("Heart", "Heart", {0, 1.5f, 3}, {0.4f, 0.4f, 0.4f});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  stages->firstDetecte = stages->runningDetect = true;
  physics_steps(1);
  EXPECT_EQ(coins(), 1000);
  EXPECT_FALSE(bulletRayHit::Bullet_hitted);
  // The branch within 10 m is an obstacle: the follow ends and the rifle's late step
  // detaches the follow camera where it is.
  EXPECT_FALSE(follow::followChk);
  EXPECT_EQ(rig.follow_camera->parent(), nullptr);
  EXPECT_FALSE(Gun::camDetachChk);
}

TEST_F(Detection, TreeBeforeTheAnimalEndsTheFollowBeforeImpact) {
  zone("Deer", "Body", {0, 1.5f, 50}, {1, 1, 2});
  wall("Tree", {0, 1.5f, 20}, {1, 8, 1});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  stages->firstDetecte = true;  // stage 1 saw the deer before the tree came in line
  physics_steps(1);
  EXPECT_FALSE(follow::followChk);
  EXPECT_FALSE(stages->runningDetect);
  // Detached by the rifle's late step: it stays where it is while the bullet flies on.
  EXPECT_FALSE(Gun::camDetachChk);
  EXPECT_EQ(rig.follow_camera->parent(), nullptr);
  tl::Vec3 cam_at = rig.follow_camera->position();
  physics_steps(3);
  EXPECT_NEAR(tl::distance(rig.follow_camera->position(), cam_at), 0, 1e-5f);
  EXPECT_EQ(coins(), 1000);
}

TEST_F(Detection, FirstStageMeetingAnObstacleEndsTheFollowWithoutDetaching) {
  wall("Hill", {0, 1.5f, 500}, {50, 50, 5});
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  follow::followChk = true;
  physics_steps(1);
  EXPECT_FALSE(follow::followChk);
  EXPECT_FALSE(Gun::camDetachChk);
  EXPECT_FALSE(stages->firstDetecte);
}

TEST_F(Detection, NewBulletClearsAPendingDetach) {
  Gun::camDetachChk = true;
  place_probe({0, 1.5f, 0}, {0, 0, 1});
  EXPECT_FALSE(Gun::camDetachChk);
}

TEST_F(Detection, DetectorRelaysItsSceneRequests) {
  auto* d = bulletDetector::instance.get();
  ASSERT_NE(d, nullptr);
  d->slowMotionNow(0.00125f, 100);
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.00125f);
  d->TimeReset();
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  EXPECT_FLOAT_EQ(rig.time_manager->get<TimeManager>()->slowDownLength, 0.1f);
  d->folowChkSecond = true;
  d->chkFunction();
  EXPECT_TRUE(follow::followChk);
}

}  // namespace
