#pragma once
// A headless engine with every scene and piece installed, a fresh in-memory store and the
// run's statics back at launch values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "level/Timer.h"
#include "platform/Physics.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/shooting/HitReceiver.h"
#include "platform/shooting/ShotSource.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"

namespace gameplay_test {

inline void reset_statics() {
  Global_Scripts::reset_for_new_run();
  DamageManager::KilledAnimal = 0;
  LevelsHandler::isInfrared = false;
}

// The bullet as a struck zone sees it (the rifle is not under test here).
struct TestShot : tl::ShotSource {
  tl::Object* bullet = nullptr;
  tl::Vec3 origin;
  int damage = 100;
  tl::Object& shot_object() const override { return *bullet; }
  tl::Vec3 shot_origin() const override { return origin; }
  int shot_damage() const override { return damage; }
  int shot_hit_force() const override { return 10; }
};

// A shot at one of an animal's zones from `from` (the player's sight): the ray finds the
// collider the way the bullet's sweep does, and the struck collider's receiver takes the
// hit. Returns the tag of the collider struck.
inline std::string shoot_zone(tl::Scene& s, tl::Vec3 from, tl::Object& animal, const std::string& zone = "Zone_Heart",
                              int damage = 100) {
  tl::Object* z = animal.find_descendant(zone);
  if (!z) return "<no " + zone + ">";
  tl::Vec3 dir = (z->position() - from).normalized();
  TestShot shot;
  tl::Object& bullet = s.create("TestBullet");
  bullet.set_pose(from, tl::Quat::look_rotation(dir));
  shot.bullet = &bullet;
  shot.origin = from;
  shot.damage = damage;
  auto hit = tl::physics::raycast(s, from, dir, 1000);
  s.destroy(bullet);
  if (!hit) return "<missed>";
  tl::Object& struck = hit->collider->object();
  if (auto* r = struck.get<tl::HitReceiver>()) r->OnHit(*hit, shot);
  if (struck.tag == "Untagged") return "Untagged " + struck.name + " at " + std::to_string(hit->distance) + " m";
  return struck.tag;
}

struct Headless {
  tl::Engine engine;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  tl::Vec3 eye;  // where the player's sight last was

  Headless() {
    device.set_memory_mb_override(3000);
    device.set_reachability_override(tl::Reachability::NotReachable);
    tl::ContentRegistry::install_headless(engine, *store, device);
    reset_statics();
  }
  ~Headless() { reset_statics(); }

  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
  // Runs frames of scaled time until `seconds` of game time have passed.
  void play_seconds(double seconds, float dt = 1.0f / 60) {
    double end = engine.time().time + seconds;
    int guard = 0;
    while (engine.time().time < end && guard++ < 200000) engine.frame(dt);
  }
  tl::Object* find(const std::string& path) const { return engine.find_any(path); }
  bool active(const std::string& path) const {
    tl::Object* o = find(path);
    return o && o->active_in_hierarchy();
  }
  std::string text(const std::string& path) const {
    tl::Object* o = find(path);
    tl::Text* t = o ? o->get<tl::Text>() : nullptr;
    return t ? t->text : std::string("<no text at " + path + ">");
  }
  bool press(const std::string& path) {
    tl::Object* o = find(path);
    tl::Button* b = o ? o->get<tl::Button>() : nullptr;
    return b && b->click();
  }
  GamePlay_GUI_Handler& hud() const { return *GamePlay_GUI_Handler::instance; }
  LevelsHandler& levels() const { return *LevelsHandler::instance; }

  std::string shoot(tl::Object& animal, const std::string& zone = "Zone_Heart", int damage = 100) {
    // Colliders of a freshly placed animal enter the physics world on the next step.
    frames(1);
    if (tl::Object* sight = engine.find("FPSCamera")) eye = sight->position();
    return shoot_zone(*engine.active_scene(), eye, animal, zone, damage);
  }
  // Opens the gameplay scene for `level` and waits until the briefing's claim button shows.
  void open_level(int level) {
    Global_Scripts::CurrLevelIndex = level;
    engine.open_scene("Game_Play");
    for (int i = 0; i < 600 && !active("Canvas/ObjectivePanel/ClaimBtn"); ++i) engine.frame(1.0f / 60);
  }
  // Takes the briefing's claim button and lets the level's group start.
  void start_play() {
    press("Canvas/ObjectivePanel/ClaimBtn");
    frames(2);
  }
};

// Every shipped level in forest and in snow, each in a fresh game past its briefing.
inline void in_play_on_every_level(const std::function<void(Headless&, int level, bool snow)>& check) {
  for (bool snow : {false, true})
    for (int level = 0; level < tl::player_state::level_count(); ++level) {
      SCOPED_TRACE((snow ? "snow level " : "forest level ") + std::to_string(level));
      Headless h;
      Game_Handler::Snow = snow;
      h.open_level(level);
      h.start_play();
      check(h, level, snow);
      Game_Handler::Snow = false;
    }
}

}  // namespace gameplay_test
