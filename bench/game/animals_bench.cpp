// One gameplay frame of the animals: 20 wandering animals (10 calm ones on the navmesh,
// 10 runners on character controllers), 3 dogs chasing a moving player, the water tiles
// and the environment dressing. Target: a median frame (logic, physics and agents) of
// at most 1 ms. Prints the median, and its ratio to the target, as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "content/animals/AttackerShapes.h"
#include "content/animals/Attackers.h"
#include "content/animals/SceneSettings.h"
#include "content/animals/Wanderers.h"
#include "level/PrisonDogcontroller.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "services/VegetationLod.h"

namespace {

constexpr double kTargetMs = 1.0;

struct World {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  tl::Object* player = nullptr;
  tl::CharacterController* body = nullptr;
  double t = 0;

  World() {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    e.device = &device;
    e.register_scene("Bench", 0, [this](tl::Scene& s) { build(s); });
    e.open_scene("Bench");
    for (int i = 0; i < 120; ++i) frame();  // agents placed and under way
  }

  void build(tl::Scene& s) {
    tl::Object& ground = s.create("Ground");
    tl::add_box_collider(ground, {300, 1, 300}, {0, -0.5f, 0});
    for (int i = 0; i < 12; ++i) {  // a few rocks for the agents to go round
      tl::Object& rock = s.create("Rock");
      rock.set_position({std::cos(i * 0.52f) * 45.0f, 0, std::sin(i * 0.52f) * 45.0f});
      tl::add_box_collider(rock, {3, 2, 3}, {0, 1, 0});
    }
    tl::bake_navmesh(s);

    player = &s.create("Player");
    player->tag = "Player";
    player->layer = 2;
    body = &player->add<tl::CharacterController>();

    WandererLinks wl;
    for (int i = 0; i < 10; ++i) {
      const float a = static_cast<float>(i) * 0.628f;
      wl.calm.push_back({std::cos(a) * 80, 0, std::sin(a) * 80});
      wl.runners.push_back({std::cos(a + 0.3f) * 60, 0.1f, std::sin(a + 0.3f) * 60});
    }
    add_wanderers(s, wl);

    AttackerLinks al;
    al.dogs = {{15, 0, 0}, {-12, 0, 8}, {0, 0, -18}};
    add_attackers(s, al);

    GameplaySettingsLinks gl;
    add_gameplay_settings(s, gl);
    tl::Object& env = s.create("Environment");
    EnvironmentQualityLinks ql;
    ql.water_center = {0, 0.05f, 100};
    ql.water_size = {60, 60};
    add_environment_quality(s, env, ql);
  }

  // The player jogs round a circle, so the dogs keep chasing.
  void frame() {
    t += 1.0 / 60;
    const tl::Vec3 want{static_cast<float>(std::cos(t * 0.4) * 10), 0, static_cast<float>(std::sin(t * 0.4) * 10)};
    tl::Vec3 step = want - player->position();
    step.y = -0.1f;
    body->move(step);
    e.frame(1.0f / 60);
  }
};

void BM_AnimalsGameplayFrame(benchmark::State& state) {
  World w;
  std::vector<double> ms;
  ms.reserve(4096);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    w.frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms.empty() ? 0 : ms[ms.size() / 2];
  int chasing = 0;
  for (auto* d : w.e.find_all<PrisonDogcontroller>()) chasing += d->distance < d->max_followdistance;
  state.counters["median_ms"] = median;
  state.counters["target_ratio"] = median / kTargetMs;
  state.counters["dogs_chasing"] = chasing;
}
BENCHMARK(BM_AnimalsGameplayFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Thinning a merged forest of 1,000 trees for a lower quality level: a one-off cost when
// the environment arrives or the quality changes.
void BM_ThinMergedForest(benchmark::State& state) {
  tl::MeshData m;
  auto add = [&](const tl::MeshData& part, tl::Vec3 at) {
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (auto& p : part.positions) m.positions.push_back(p + at);
    for (uint32_t i : part.indices) m.indices.push_back(base + i);
  };
  auto trunk = shapes::box({0.3f, 2, 0.3f});
  auto crown = shapes::cone(1.2f, 3, 8);
  for (int i = 0; i < 1000; ++i) {
    const tl::Vec3 at{static_cast<float>(i % 40) * 5.0f, 0, static_cast<float>(i / 40) * 5.0f};
    add(*trunk, at + tl::Vec3{0, 1, 0});
    add(*crown, at + tl::Vec3{0, 2.2f, 0});
  }
  size_t kept = 0;
  for (auto _ : state) kept = VegetationLod::thinned(m, 0.4f)->indices.size();
  state.counters["triangles"] = static_cast<double>(m.indices.size() / 3);
  state.counters["kept_share"] = static_cast<double>(kept) / static_cast<double>(m.indices.size());
}
BENCHMARK(BM_ThinMergedForest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
