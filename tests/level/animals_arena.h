#pragma once
// A flat, baked arena with the gameplay scene's three parties the animals deal with:
// the player ("Player", character capsule and health), the HUD controller on the
// "GameController" object (blood overlay, failed panel) and the ground.
#include <memory>
#include <string>

#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageCharacter.h"
#include "level/DamageManager.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"

namespace animals_test {

// Counts how often its object is shown: one per call of the failed screen in these tests.
class AnimalsShowCounter : public tl::Behaviour {
  TL_COMPONENT(AnimalsShowCounter, tl::Behaviour)
 public:
  int shown = 0;
  void on_enabled() override { ++shown; }
};

struct Arena {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  tl::Object* player = nullptr;
  tl::CharacterController* body = nullptr;
  DamageCharacter* health = nullptr;
  tl::Object* blood = nullptr;
  tl::Object* failed = nullptr;
  AnimalsShowCounter* failed_count = nullptr;
  GamePlay_GUI_Handler* hud = nullptr;

  explicit Arena(float half_size = 60) {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    e.device = &device;
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
    e.register_scene("Arena", 0, [](tl::Scene&) {});
    tl::Scene& s = e.open_scene("Arena");

    tl::Object& ground = s.create("Ground");
    tl::add_box_collider(ground, {half_size * 2, 1, half_size * 2}, {0, -0.5f, 0});
    tl::bake_navmesh(s);

    tl::Object& gc = s.create("GameController");
    gc.tag = "GameController";
    tl::Object& canvas = s.create("Canvas");
    canvas.add<tl::Canvas>();
    blood = &s.create("BloodImage", &canvas);
    blood->add<tl::Image>();
    blood->set_active(false);
    failed = &s.create("FailedPanel", &canvas);
    failed->set_active(false);
    failed_count = &failed->add<AnimalsShowCounter>();
    hud = &gc.add<GamePlay_GUI_Handler>();
    hud->BloodImage = blood;
    hud->failedPanel = failed;

    player = &s.create("Player");
    player->tag = "Player";
    player->layer = 2;
    body = &player->add<tl::CharacterController>();
    health = &player->add<DamageCharacter>();
    tl::Object& frame = s.create("HealthFrame", &canvas);
    tl::Object& bar = s.create("HealthBar", &frame);
    health->HealthBar = &bar.add<tl::Image>();
  }
  tl::Scene& scene() { return *e.active_scene(); }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) e.frame(dt);
  }
  // Runs until `done` holds or `seconds` of real time pass; true when it held.
  template <class F>
  bool run_until(F done, float seconds, float dt = 1.0f / 60) {
    for (int i = 0; i < static_cast<int>(seconds / dt); ++i) {
      if (done()) return true;
      e.frame(dt);
    }
    return done();
  }
  bool logged(const std::string& text) const {
    for (auto& l : e.log_lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace animals_test
