// Navigation figures: bake time of a full level and crowd update time.
//   build-*/tl_bench_nav
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshBuilder.h"
#include "tests/nav/NavTestGeometry.h"

namespace tl {
namespace {

constexpr double kBakeTargetSeconds = 1.5;
constexpr double kUpdateTargetMs = 0.3;
constexpr int kAgents = 50;
constexpr float kDt = 0.02f;

struct Figure {
  double value;
  double target;
  const char* unit;
};
std::map<std::string, Figure>& figures() {
  static std::map<std::string, Figure> f;
  return f;
}

// 400 m x 400 m of rolling hills on a 2 m grid (80,000 triangles) and 300 boxes.
const navtest::Soup& level() {
  static const navtest::Soup s = navtest::big_terrain(400, 2, 300);
  return s;
}

const std::shared_ptr<const NavMesh>& level_mesh() {
  static const std::shared_ptr<const NavMesh> m = [] {
    NavBakeResult r = NavMeshBuilder::bake(level().geometry());
    if (!r.ok()) std::fprintf(stderr, "%s\n", r.error.c_str());
    return std::make_shared<const NavMesh>(std::move(r.mesh));
  }();
  return m;
}

void BM_BakeLevel(benchmark::State& state) {
  NavBuildSettings settings;
  settings.threads = static_cast<int>(state.range(0));
  double total = 0;
  int polys = 0, tiles = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    NavBakeResult r = NavMeshBuilder::bake(level().geometry(), settings);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    polys = r.mesh.polygon_count();
    tiles = r.mesh.tile_count();
    std::vector<uint8_t> saved;
    r.mesh.save(saved);
    bytes = saved.size();
    benchmark::DoNotOptimize(r);
  }
  const double s = total / static_cast<double>(state.iterations());
  state.counters["seconds"] = s;
  state.counters["ratio_to_target"] = s / kBakeTargetSeconds;
  state.counters["tiles"] = tiles;
  state.counters["polygons"] = polys;
  state.counters["saved_KB"] = bytes / 1024.0;
  const std::string name = settings.threads == 0 ? "bake 400 m x 400 m, 300 boxes (default threads)"
                                                 : "bake 400 m x 400 m, 300 boxes (" +
                                                       std::to_string(settings.threads) + " thread)";
  figures()[name] = {s, kBakeTargetSeconds, "s"};
}
BENCHMARK(BM_BakeLevel)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadLevel(benchmark::State& state) {
  std::vector<uint8_t> saved;
  level_mesh()->save(saved);
  for (auto _ : state) {
    auto m = NavMesh::load(saved);
    if (!m) {
      state.SkipWithError("load failed");
      return;
    }
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);

struct CrowdRig {
  static NavCrowdSettings settings_for(int agents) {
    NavCrowdSettings s;
    s.max_agents = std::max(s.max_agents, agents);
    return s;
  }
  NavCrowd crowd;
  std::vector<NavAgentId> ids;
  std::mt19937 gen{1234};
  std::uniform_real_distribution<float> u{0.0f, 1.0f};
  std::function<float()> r01 = [this] { return u(gen); };

  explicit CrowdRig(const NavAgentParams& params, int agents = kAgents, float side = 120)
      : crowd(level_mesh(), settings_for(agents)) {
    for (int i = 0; ids.size() < static_cast<size_t>(agents) && i < 10 * agents; ++i) {
      const float x = side * (u(gen) - 0.5f), z = side * (u(gen) - 0.5f);
      const NavAgentId id = crowd.add_agent({x, navtest::rolling_terrain(x, z), z}, params);
      if (id.valid()) ids.push_back(id);
    }
  }
  void wander(NavAgentId id) {
    if (auto p = level_mesh()->random_point_around(crowd.position(id), 40, r01)) crowd.set_destination(id, *p);
  }
};

double time_updates(benchmark::State& state, CrowdRig& rig, const std::function<void()>& before_update) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    before_update();
    rig.crowd.update(kDt);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["agents"] = static_cast<double>(rig.ids.size());
  state.counters["ms_per_update"] = ms;
  state.counters["ratio_to_target"] = ms / kUpdateTargetMs;
  return ms;
}

// Calm animals: each walks to a random point up to 40 m away, then picks another.
void BM_Crowd50Wander(benchmark::State& state) {
  CrowdRig rig({});
  for (NavAgentId id : rig.ids) rig.wander(id);
  for (int i = 0; i < 100; ++i) rig.crowd.update(kDt);
  const double ms = time_updates(state, rig, [&] {
    for (NavAgentId id : rig.ids)
      if (rig.crowd.state(id) == NavAgentState::Arrived) rig.wander(id);
  });
  figures()["crowd of 50 wandering, per update"] = {ms, kUpdateTargetMs, "ms"};
}
BENCHMARK(BM_Crowd50Wander)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Dogs: every agent is re-aimed at a running player every frame and stops 2 m short.
void BM_Crowd50Chase(benchmark::State& state) {
  NavAgentParams dog;
  dog.speed = 5;
  dog.stopping_distance = 2;
  CrowdRig rig(dog);
  float angle = 0;
  auto player = [&] {
    const float x = 25 * std::cos(angle), z = 25 * std::sin(angle);
    return Vec3{x, navtest::rolling_terrain(x, z) + 1, z};
  };
  auto chase = [&] {
    angle += 0.15f * kDt;  // about 3.75 m/s round a 25 m circle
    const Vec3 p = player();
    for (NavAgentId id : rig.ids) rig.crowd.set_destination(id, p);
  };
  for (int i = 0; i < 100; ++i) {
    chase();
    rig.crowd.update(kDt);
  }
  const double ms = time_updates(state, rig, chase);
  figures()["crowd of 50 chasing (re-aimed every frame), per update"] = {ms, kUpdateTargetMs, "ms"};
}
BENCHMARK(BM_Crowd50Chase)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The cost per agent as the crowd grows, at one density (an animal per 144 m2, as 1,000
// on a 380 m square of the level): it should stay flat. Reports microseconds per agent.
constexpr double kPerAgentGrowthTarget = 1.5;
std::map<int, double>& per_agent_us() {
  static std::map<int, double> m;
  return m;
}
void BM_CrowdWanderScaling(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CrowdRig rig({}, n, 380.0f * std::sqrt(static_cast<float>(n) / 1000.0f));
  for (NavAgentId id : rig.ids) rig.wander(id);
  for (int i = 0; i < 100; ++i) rig.crowd.update(kDt);
  const double ms = time_updates(state, rig, [&] {
    for (NavAgentId id : rig.ids)
      if (rig.crowd.state(id) == NavAgentState::Arrived) rig.wander(id);
  });
  const double us = ms * 1000 / static_cast<double>(rig.ids.size());
  state.counters["us_per_agent"] = us;
  per_agent_us()[n] = us;
}
BENCHMARK(BM_CrowdWanderScaling)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nnavigation figures (target; ratio = measured / target, <= 1 meets it):\n");
  for (const auto& [name, f] : tl::figures())
    std::printf("  %-58s %8.3f %s  (target %.2f %s, ratio %.2f)\n", name.c_str(), f.value, f.unit, f.target, f.unit,
                f.value / f.target);
  const auto& per = tl::per_agent_us();
  if (per.count(50) && per.count(1000)) {
    const double growth = per.at(1000) / per.at(50);
    std::printf("  %-58s %8.2f x  (%.2f us at 50, %.2f us at 1,000; target <= %.1f x) %s\n",
                "crowd cost per agent, 1,000 against 50 agents", growth, per.at(50), per.at(1000),
                tl::kPerAgentGrowthTarget, growth <= tl::kPerAgentGrowthTarget ? "MET" : "MISSED");
  }
  return 0;
}
