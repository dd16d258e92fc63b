// The road of one shot on a range: aim at the last target's heart, fire, follow the
// bullet in slow motion, pay the zone once, kill, come back to the player's view at full
// speed, and win three seconds later.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/shooting/SmoothFollow.h"
#include "shooting/TimeManager.h"
#include "tests/shooting/ShootingRange.h"

namespace {

struct ShotRoad : range::Range {
  range::Animal deer;
  std::vector<float> slow_requests;  // each new slow-motion level, in order
  void SetUp() override {
    Range::SetUp();
    build = [this](tl::Scene& s) { deer = range::add_animal(s, {2, 1.2f, 80}); };
    open();
    store->set_int("Coins", 1000);
    frames(60);
  }
  TimeManager& tm() { return *rig.time_manager->get<TimeManager>(); }
  void note_request() {
    float f = tm().slowDownFactor;
    if (slow_requests.empty() || slow_requests.back() != f) slow_requests.push_back(f);
  }
  // Fires at the heart with the given bullet template and notes the clock as it goes.
  void fire_at_heart(int bullet_template) {
    ASSERT_TRUE(tl::shooting_controls::aim_at(e, deer.heart->position()));
    frames(1);
    ASSERT_EQ(rig.widgets.simpleAim->color, tl::Color::green());
    gun().currentbullet = bullet_template;
    ASSERT_TRUE(tl::shooting_controls::fire(e));
    note_request();
  }
  bool fly_until(const std::function<bool()>& pred, int max_frames = 3000) {
    for (int i = 0; i < max_frames; ++i) {
      if (pred()) return true;
      frames(1);
      note_request();
    }
    return pred();
  }
};

TEST_F(ShotRoad, LastKillIsFollowedInSlowMotionPaidOnceAndWon) {
  tl::Camera& sight = *rig.sight_camera->get<tl::Camera>();
  fire_at_heart(7);
  Gun& g = gun();
  tl::Ref<tl::Object> bullet = g.bullet;
  ASSERT_TRUE(bullet);
  // The switch: player's view off, clock at 0.025 with a step of 0.0005 s.
  EXPECT_TRUE(follow::followChk);
  EXPECT_FLOAT_EQ(e.time().time_scale, 0.025f);
  EXPECT_FLOAT_EQ(e.time().fixed_delta_time, 0.0005f);
  EXPECT_FALSE(sight.enabled());
  EXPECT_FALSE(rig.gun_camera->get<tl::Camera>()->enabled());
  EXPECT_TRUE(rig.follow_camera->get<tl::Camera>()->enabled());
  EXPECT_FALSE(rig.camera_control_pad->active_self());
  EXPECT_FALSE(rig.widgets.simpleAim->object().active_self());
  EXPECT_TRUE(g.firstGun->active_self());
  EXPECT_FALSE(bullet->get<AS_Bullet>()->enabled());

  ASSERT_TRUE(fly_until([&] { return bullet && bullet->get<AS_Bullet>()->enabled(); }));
  // Template 7 rides on the follow camera, behind the bullet with the radial blur.
  ASSERT_TRUE(fly_until([&] { return !bullet || rig.follow_camera->get<tl::SmoothFollow>()->enabled(); }));
  ASSERT_TRUE(bullet);
  EXPECT_EQ(rig.follow_camera->parent(), bullet.get());
  EXPECT_TRUE(rig.follow_camera->get<tl::RadialBlurEffect>()->enabled());
  EXPECT_TRUE(rig.follow_camera->get<tl::Camera>()->enabled());

  ASSERT_TRUE(fly_until([&] { return !bullet; }));
  EXPECT_EQ(slow_requests, (std::vector<float>{0.025f, 0.00125f, 0.015f}));
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  // Paid once, through the HUD and the store.
  EXPECT_EQ(text_of(hit_text), "HEART SHOT");
  EXPECT_EQ(text_of(score_text), "$350");
  EXPECT_EQ(coins(), 1350);
  EXPECT_EQ(store->get_int("LevelScore", 0), 350);
  // The damage went through the heart's receiver: the deer is dead and counted.
  EXPECT_TRUE(deer.root->get<DamageManager>()->isDead);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);

  frames(1);
  note_request();
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  EXPECT_FLOAT_EQ(e.time().fixed_delta_time, 0.02f);
  EXPECT_EQ(slow_requests.back(), 1);
  EXPECT_TRUE(sight.enabled());
  EXPECT_TRUE(rig.gun_camera->get<tl::Camera>()->enabled());
  EXPECT_FALSE(rig.follow_camera->get<tl::Camera>()->enabled());
  EXPECT_EQ(rig.follow_camera->parent(), rig.sight_camera);
  EXPECT_TRUE(rig.widgets.simpleAim->object().active_self());
  EXPECT_TRUE(rig.camera_control_pad->active_self());
  EXPECT_FALSE(bulletRayHit::Bullet_hitted);

  // Three seconds after the kill the level is won.
  frames(170);
  EXPECT_FALSE(hud->checksuccess);
  frames(15);
  EXPECT_TRUE(hud->checksuccess);
}

TEST_F(ShotRoad, CinematicBulletTakesOverItsOwnCameraAndFoldsItsFins) {
  fire_at_heart(2);
  tl::Ref<tl::Object> bullet = gun().bullet;
  AS_Bullet* flight = bullet->get<AS_Bullet>();
  tl::Object* fin_a = bullet->child(0);
  ASSERT_TRUE(fly_until([&] { return flight->animatedcamera->active_self(); }, 200));
  EXPECT_FALSE(rig.follow_camera->get<tl::Camera>()->enabled());
  ASSERT_TRUE(fly_until([&] { return !fin_a->active_self(); }));
  ASSERT_TRUE(bullet);
  EXPECT_TRUE(fin_a->get<tl::Animator>()->enabled());
  EXPECT_TRUE(flight->animatedcamera->active_self());
  // The rig's own speed change after 0.05 s of flight.
  ASSERT_TRUE(fly_until([&] { return !bullet || flight->timecalculator >= 0.05f; }));
  if (bullet) {
    EXPECT_FLOAT_EQ(flight->animatedcamera->get<tl::Animator>()->speed, 2);
  }
  ASSERT_TRUE(fly_until([&] { return !bullet; }));
  EXPECT_EQ(coins(), 1350);
  frames(1);
  EXPECT_TRUE(rig.sight_camera->get<tl::Camera>()->enabled());
}

TEST_F(ShotRoad, FollowCameraRescuedFromTheBulletRidesAgainNextShot) {
  fire_at_heart(7);
  tl::Ref<tl::Object> bullet = gun().bullet;
  ASSERT_TRUE(fly_until([&] { return bullet && rig.follow_camera->parent() == bullet.get(); }));
  ASSERT_TRUE(fly_until([&] { return !bullet; }));
  frames(1);
  // It went down with the bullet's tree and was taken out before the tree was removed:
  // its components must run again.
  auto* ride = rig.follow_camera->get<tl::SmoothFollow>();
  ride->set_enabled(true);
  frames(1);
  EXPECT_TRUE(ride->runs());
  ride->set_enabled(false);
}

TEST_F(ShotRoad, ShotThatIsNotTheLastKillStaysInThePlayersView) {
  level->Total_TargetCount = 2;
  fire_at_heart(7);
  tl::Ref<tl::Object> bullet = gun().bullet;
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  EXPECT_TRUE(rig.sight_camera->get<tl::Camera>()->enabled());
  // The crosshair stays on the animal, so the aim ray keeps the bullet's stages running
  // and the impact still pays the zone.
  ASSERT_TRUE(fly_until([&] { return !bullet; }, 60));
  EXPECT_EQ(text_of(hit_text), "HEART SHOT");
  EXPECT_EQ(coins(), 1350);
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
}

TEST_F(ShotRoad, BulletDestroyedWhileZoomedBringsTheScopeBack) {
  gun().Zoom();
  frames(30);
  fire_at_heart(7);
  tl::Ref<tl::Object> bullet = gun().bullet;
  ASSERT_TRUE(fly_until([&] { return !bullet; }));
  EXPECT_TRUE(gun().crossHairOwnUse->object().active_self());
  EXPECT_FALSE(gun().simpleAim->object().active_self());
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
}

}  // namespace

namespace {

// The same road on the moose level of the real gameplay scene.
TEST(LevelShot, MooseHeartIsFollowedPaidAndWon) {
  tl::Engine e;
  e.echo_log = false;
  auto store = tl::Store::in_memory();
  e.store = store.get();
  tl::Device dev;
  dev.set_memory_mb_override(3000);
  e.device = &dev;
  tl::ContentRegistry::install(e);
  Global_Scripts::reset_for_new_run();
  Global_Scripts::CurrLevelIndex = 0;
  DamageManager::KilledAnimal = 0;
  follow::followChk = false;
  bulletRayHit::Bullet_hitted = false;
  store->set_int("Coins", 1000);
  e.open_scene("Game_Play");
  // The level's pieces arrive from worker threads.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  GamePlay_GUI_Handler* hud = nullptr;
  while (std::chrono::steady_clock::now() < until) {
    hud = GamePlay_GUI_Handler::instance.get();
    if (hud && hud->EnvironmentObj && hud->RandomObj && hud->CutSceneObj) break;
    e.frame(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(hud && hud->EnvironmentObj);
  hud->ClaimBtn();
  for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);

  auto targets = e.find_all<DamageManager>();
  ASSERT_EQ(targets.size(), 1u);
  tl::Object* heart = targets[0]->object().find_descendant("Zone_Heart");
  ASSERT_NE(heart, nullptr);
  ASSERT_TRUE(tl::shooting_controls::aim_at(e, heart->get<tl::Collider>()->bounds().center));
  e.frame(1.0f / 60);
  ASSERT_TRUE(tl::shooting_controls::fire(e));
  Gun& gun = *Gun::instance.get();
  TimeManager& tm = *e.find_first<TimeManager>();
  tl::Ref<tl::Object> bullet = gun.bullet;
  std::vector<float> requests{tm.slowDownFactor};
  for (int i = 0; i < 3000 && bullet; ++i) {
    e.frame(1.0f / 60);
    if (requests.back() != tm.slowDownFactor) requests.push_back(tm.slowDownFactor);
  }
  ASSERT_FALSE(bullet);
  EXPECT_EQ(requests, (std::vector<float>{0.025f, 0.00125f, 0.015f}));
  EXPECT_EQ(store->get_int("Coins", 0), 1350);
  EXPECT_EQ(store->get_int("LevelScore", 0), 350);
  EXPECT_EQ(hud->hitText->get<tl::Text>()->text, "HEART SHOT");
  EXPECT_EQ(hud->ScoreText->get<tl::Text>()->text, "$350");
  EXPECT_EQ(DamageManager::KilledAnimal, 1);
  EXPECT_FLOAT_EQ(e.time().time_scale, 1);
  e.frame(1.0f / 60);
  EXPECT_TRUE(gun.NormalCamera->enabled());
  EXPECT_FLOAT_EQ(e.time().fixed_delta_time, 0.02f);
  for (int i = 0; i < 170; ++i) e.frame(1.0f / 60);
  EXPECT_FALSE(hud->checksuccess);
  for (int i = 0; i < 15; ++i) e.frame(1.0f / 60);
  EXPECT_TRUE(hud->checksuccess);
  EXPECT_TRUE(hud->successPanel->active_self());
}

}  // namespace
