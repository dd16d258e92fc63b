// The gameplay scene: loading "Game_Play" with its three pieces (navmesh included) up to
// the briefing, and one frame of play with 20 animals alive. Targets: a load of at most
// 400 ms (the scene opened directly, so no loading-bar frames are in it) and a median
// frame of at most 0.5 ms. Prints medians and their ratios to the targets as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "content/animals/AnimalTemplates.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/tables/LevelTable.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageForRandom.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/Navigation.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"

namespace {

constexpr double kLoadTargetMs = 400;
constexpr double kFrameTargetMs = 0.5;

struct Game {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  Game() {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    device.set_reachability_override(tl::Reachability::NotReachable);
    e.device = &device;
    tl::ContentRegistry::install(e);
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
  }
  bool briefing_up() const {
    auto* hud = GamePlay_GUI_Handler::instance.get();
    return hud && hud->ObjectivePanel && hud->ObjectivePanel->active_self() && tl::navmesh_ready(*e.active_scene());
  }
  // Opens the level and runs frames until the briefing shows; returns the milliseconds.
  double load(int level) {
    Global_Scripts::CurrLevelIndex = level;
    auto t0 = std::chrono::steady_clock::now();
    e.open_scene("Game_Play");
    for (int i = 0; i < 2000 && !briefing_up(); ++i) e.frame(1.0f / 60);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_GameplayLoad(benchmark::State& state) {
  std::vector<double> ms;
  double first = -1;
  int level = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<Game>();
    state.ResumeTiming();
    double t = g->load(level);
    state.PauseTiming();
    if (first < 0) first = t;  // includes the one-off terrain preparation and navmesh bake
    ms.push_back(t);
    level = (level + 7) % level_count();
    g.reset();
    state.ResumeTiming();
  }
  double m = median(ms);
  state.counters["first_load_ms"] = first;
  state.counters["median_load_ms"] = m;
  state.counters["target_ratio"] = m / kLoadTargetMs;
}
BENCHMARK(BM_GameplayLoad)->Iterations(12)->Unit(benchmark::kMillisecond);

void BM_GameplayFrame20Animals(benchmark::State& state) {
  Game g;
  g.load(12);  // elephants, with gazelles wandering
  GamePlay_GUI_Handler::instance->ClaimBtn();
  for (int i = 0; i < 5; ++i) g.e.frame(1.0f / 60);
  // More wanderers until 20 animals are alive: the level's own and extra gazelles.
  tl::Scene& s = *g.e.active_scene();
  const LevelRow& row = level_row(12);
  int alive = static_cast<int>(g.e.find_all<DamageManager>().size() + g.e.find_all<DamageForRandom>().size());
  for (int n = 0; alive < 20; ++n, ++alive) {
    AnimalBuild b = build_random_animal(s, nullptr, AnimalKind::Gazelle);
    b.root->set_position(terrain::on_ground(bearing_point(row, {-40.0f + 8.0f * static_cast<float>(n), 90})));
  }
  for (int i = 0; i < 120; ++i) g.e.frame(1.0f / 60);
  std::vector<double> ms;
  ms.reserve(4096);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    g.e.frame(1.0f / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  double m = median(ms);
  state.counters["animals"] = static_cast<double>(g.e.find_all<DamageManager>().size() + g.e.find_all<DamageForRandom>().size());
  state.counters["median_ms"] = m;
  state.counters["target_ratio"] = m / kFrameTargetMs;
}
BENCHMARK(BM_GameplayFrame20Animals)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
