// Main menu to the hunt through every loading screen, headless: frames and wall time per
// transition. The menus' own work per transition should stay within 50 ms; the frame that
// builds the gameplay scene belongs to the gameplay set-up and is reported apart.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "content/tables/LevelTable.h"
#include "content/menus/AnimalPicture.h"

#include "menus/Guns_Selection.h"
#include "menus/MM_Script.h"
#include "menus/MissionSelection.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "services/HarborAdsManager.h"
#include "state/Global_Scripts.h"

namespace {

constexpr double kTargetMs = 50.0;
constexpr int kArrivalFrames = 4;  // first-frame steps, then the addressed pieces (2 frames late)
using Clock = std::chrono::steady_clock;

struct Run {
  Run() {
    engine.echo_log = false;
    store = tl::Store::in_memory();
    engine.store = store.get();
    device.set_memory_mb_override(3000);
    device.set_reachability_override(tl::Reachability::ViaLocalArea);
    device.set_clock_override("2026-03-01T09:00:00+01:00");
    engine.device = &device;
    ads.auto_fill = true;
    services.ads = &ads;
    services.alt_ads = &ads.alt;
    engine.services = &services;
    tl::ContentRegistry::install(engine);
    Global_Scripts::reset_for_new_run();
    HarborAdsManager::Instance = nullptr;
    store->set_int("Consent", 1);
  }
  ~Run() { HarborAdsManager::Instance = nullptr; }

  struct Leg {
    int frames = 0;
    double ms = 0;             // from the press to the switch, every frame
    double last_frame_ms = 0;  // the frame that switched scenes (builds the next one)
    double arrive_ms = 0;      // the new scene's first frames (its start-up and addressed pieces)
  };
  // Presses through `act` and runs frames until `target` is the active scene.
  Leg leave(const std::function<void()>& act, const std::string& target) {
    Leg leg;
    const auto start = Clock::now();
    act();
    while (engine.active_scene()->name() != target && leg.frames < 2000) {
      const auto f0 = Clock::now();
      engine.frame(1.0f / 60);
      leg.last_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - f0).count();
      ++leg.frames;
    }
    leg.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto arrive = Clock::now();
    settle(kArrivalFrames);
    leg.arrive_ms = std::chrono::duration<double, std::milli>(Clock::now() - arrive).count();
    return leg;
  }
  void settle(int n = 5) {
    for (int i = 0; i < n; ++i) engine.frame(1.0f / 60);
  }

  tl::Engine engine;
  std::unique_ptr<tl::Store> store;
  tl::Device device;
  tl::ScriptedAdNetwork ads;
  tl::ServiceSet services;
};

// Counters are averaged over the iterations.
// `menu_target`: the scene arrived at is a menu, so its build and arrival are our work too.
void report(benchmark::State& state, const Run::Leg& leg, bool menu_target) {
  const double own = menu_target ? leg.ms + leg.arrive_ms : leg.ms - leg.last_frame_ms;
  state.SetIterationTime((leg.ms + leg.arrive_ms) / 1000.0);
  auto add = [&](const char* name, double v) {
    state.counters[name] = benchmark::Counter(state.counters[name].value + v, benchmark::Counter::kAvgIterations);
  };
  add("frames", leg.frames);
  add("wall_ms", leg.ms + leg.arrive_ms);
  add("own_ms", own);
  add("own_vs_50ms", own / kTargetMs);
  if (!menu_target) add("gameplay_build_and_arrival_ms", leg.last_frame_ms + leg.arrive_ms);
}

void BM_SplashToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    r.engine.open_scene(r.engine.scene_name_at(0));
    report(state, r.leave([] {}, "MainMenu"), true);
  }
}

void BM_MainMenuToLevelSelection(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    r.engine.open_scene("MainMenu");
    r.settle();
    report(state, r.leave([] { MM_Script::instance->OnPlayButtonClicked(); }, "Level Selection"), true);
  }
}

void BM_LevelSelectionToGunSelection(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    r.engine.open_scene("Level Selection");
    r.settle();
    report(state, r.leave([] { MissionSelection::instance->SelectLevel(0); }, "Gun Selection"), true);
  }
}

void BM_GunSelectionToGamePlay(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    Global_Scripts::CurrLevelIndex = 0;
    r.engine.open_scene("Gun Selection");
    r.settle();
    report(state, r.leave([] { Guns_Selection::instance->onSelect(); }, "Game_Play"), false);
  }
}

void BM_GunSelectionBackToLevelSelection(benchmark::State& state) {
  for (auto _ : state) {
    Run r;
    r.engine.open_scene("Gun Selection");
    r.settle();
    report(state, r.leave([] { Guns_Selection::instance->backButton(); }, "Level Selection"), true);
  }
}

// The level list's animal pictures, drawn afresh: what its first build adds once the
// animal meshes exist (the twenty levels' kinds, one picture each).
void BM_LevelTilePictures(benchmark::State& state) {
  std::vector<AnimalKind> kinds;
  for (int i = 0; i < level_count(); ++i)
    if (std::find(kinds.begin(), kinds.end(), level_row(i).target) == kinds.end()) kinds.push_back(level_row(i).target);
  for (AnimalKind k : kinds) benchmark::DoNotOptimize(menus_ui::draw_animal_side(k, 1, 1));
  for (auto _ : state)
    for (AnimalKind k : kinds)
      benchmark::DoNotOptimize(
          menus_ui::draw_animal_side(k, menus_ui::kAnimalPictureWidth, menus_ui::kAnimalPictureHeight));
  state.counters["kinds"] = static_cast<double>(kinds.size());
}

}  // namespace

BENCHMARK(BM_LevelTilePictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplashToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainMenuToLevelSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LevelSelectionToGunSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GunSelectionToGamePlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GunSelectionBackToLevelSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
