/*
 * Gives each test a fresh engine with an in-memory store, one open scene and a HUD controller
 * wired to four hidden panels. SetUp resets the program-wide statics before the scene opens and
 * TearDown resets them again, because they outlive the engine. Tests then add the part they
 * exercise and advance it by frames or by game time. A derived fixture that overrides SetUp must
 * call this one first, since the scene, hud and score do not exist until then.
 */
#pragma once
// A small live scene for one gameplay part at a time: a HUD controller with the level
// tables and panels the outcome uses, and a distance-score display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "level/Timer.h"
#include "platform/core/Engine.h"
#include "platform/shooting/DistanceScore.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"

namespace level_test {

struct SmallScene : ::testing::Test {
  tl::Engine engine;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  GamePlay_GUI_Handler* hud = nullptr;
  tl::DistanceScore* score = nullptr;

  void SetUp() override {
    engine.echo_log = false;
    engine.store = store.get();
    Global_Scripts::reset_for_new_run();
    Global_Scripts::CurrLevelIndex = 0;
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
    engine.register_scene("Small", 0, [](tl::Scene&) {});
    engine.open_scene("Small");
    tl::Object& gc = scene().create("GamePlay_GUI_Handler");
    hud = &gc.add<GamePlay_GUI_Handler>();
    hud->kills.assign(20, 1);
    hud->TotalStarsNum.assign(21, 0);
    for (const char* p : {"successPanel", "failedPanel", "pausedPanel", "loadingPanel"}) {
      tl::Object& o = scene().create(p);
      o.set_active(false);
      if (std::string(p) == "successPanel") hud->successPanel = &o;
      if (std::string(p) == "failedPanel") hud->failedPanel = &o;
      if (std::string(p) == "pausedPanel") hud->pausedPanel = &o;
      if (std::string(p) == "loadingPanel") hud->loadingPanel = &o;
    }
    score = &scene().create("DistanceScore").add<tl::DistanceScore>();
    frames(1);
  }
  void TearDown() override {
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
  }
  tl::Scene& scene() { return *engine.active_scene(); }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) engine.frame(dt);
  }
  // Waits in scaled game time, so at a time scale of 0.01 one second takes about 6000 frames. The
  // guard ends the loop after 100000 frames if time barely moves, and the 1e-9 margin stops
  // rounding from costing an extra frame.
  void seconds(double s, float dt = 1.0f / 60) {
    double end = engine.time().time + s;
    for (int guard = 0; engine.time().time < end - 1e-9 && guard < 100000; ++guard) engine.frame(dt);
  }
};

}  // namespace level_test
