// Navigation figures: bake time of a full level and crowd update time.
//   build-*/tl_bench_nav
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>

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
  // Room for `capacity` agents, or the game's default when that is more than needed.
  static NavCrowdSettings settings_for(int agents, int capacity) {
    NavCrowdSettings s;
    s.max_agents = capacity > 0 ? capacity : std::max(s.max_agents, agents);
    return s;
  }
  NavCrowd crowd;
  std::vector<NavAgentId> ids;
  std::mt19937 gen;
  std::uniform_real_distribution<float> u{0.0f, 1.0f};
  std::function<float()> r01 = [this] { return u(gen); };

  explicit CrowdRig(const NavAgentParams& params, int agents = kAgents, float side = 120, int capacity = 0,
                    uint32_t seed = 1234)
      : crowd(level_mesh(), settings_for(agents, capacity)), gen(seed) {
    // A side of 0 places nobody: the caller places its own.
    for (int i = 0; side > 0 && ids.size() < static_cast<size_t>(agents) && i < 10 * agents; ++i) {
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

// The cost per agent as the crowd grows, at one density: an animal per 144 m2, as 1,000 on
// a 380 m square of the level. It should stay flat. Fair between sizes:
// - every size covers the same ground (20 crowds of 50 on a 5 x 4 grid of the square, 5 of
//   200 in strips, one of 1,000), since the mesh under an agent decides much of its cost;
// - each crowd keeps to its own part, evenly spread, so a small one does not thin out;
// - legs are picked as the game's animals pick them (a point near the agent, snapped to
//   the mesh), not by a search over the mesh around it;
// - the sizes are timed in turns within one run, so a change in machine load between them
//   does not show as growth.
// Two ways of taking turns. "Frame": every crowd updates once per turn, so each update finds
// the cache filled by the others, as a game frame leaves it after physics and drawing.
// "Warm": each crowd updates 8 times in a row and the first is not timed, so a small crowd
// works from the first-level cache, which no game frame gives it.
constexpr double kPerAgentGrowthTarget = 1.5;
// Each repetition's figure, by (updates in a row, agents).
std::map<std::pair<int, int>, std::vector<double>>& per_agent_us() {
  static std::map<std::pair<int, int>, std::vector<double>> m;
  return m;
}
double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
struct WanderPart {
  float x0, z0, x1, z1;
  CrowdRig rig;
  // Room for exactly its agents: dtCrowd walks every slot, used or not, each update.
  WanderPart(int agents, uint32_t seed, float ax0, float az0, float ax1, float az1)
      : x0(ax0), z0(az0), x1(ax1), z1(az1), rig({}, agents, 0, agents, seed) {
    std::uniform_real_distribution<float> ux(x0, x1), uz(z0, z1);
    for (int i = 0; rig.ids.size() < static_cast<size_t>(agents) && i < 10 * agents; ++i) {
      const float x = ux(rig.gen), z = uz(rig.gen);
      const NavAgentId id = rig.crowd.add_agent({x, navtest::rolling_terrain(x, z), z}, {});
      if (id.valid()) rig.ids.push_back(id);
    }
  }
  static float mirror(float v, float lo, float hi) { return v < lo ? 2 * lo - v : (v > hi ? 2 * hi - v : v); }
  bool leg(NavAgentId id) {
    const Vec3 at = rig.crowd.position(id);
    for (int tries = 0; tries < 8; ++tries) {
      const float a = 6.2831853f * rig.u(rig.gen), r = 40 * std::sqrt(rig.u(rig.gen));
      // Mirrored back in at the edges, which keeps the crowd spread evenly over its part.
      const float x = mirror(at.x + r * std::cos(a), x0, x1), z = mirror(at.z + r * std::sin(a), z0, z1);
      if (auto p = level_mesh()->nearest_point({x, navtest::rolling_terrain(x, z), z}))
        if (rig.crowd.set_destination(id, *p)) return true;
    }
    return false;
  }
  struct Tally {
    double ms = 0;
    size_t agent_updates = 0, pending = 0, legs = 0;
  };
  void update(Tally* t) {
    const auto t0 = std::chrono::steady_clock::now();
    size_t pending = 0, legs = 0;
    for (NavAgentId id : rig.ids) {
      const NavAgentState st = rig.crowd.state(id);
      pending += st == NavAgentState::Pending;
      if (st == NavAgentState::Arrived || st == NavAgentState::Idle) legs += leg(id);
    }
    rig.crowd.update(kDt);
    if (!t) return;
    t->ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    t->agent_updates += rig.ids.size();
    t->pending += pending;
    t->legs += legs;
  }
  // Others within 6 m (the collision query range) of each agent, summed.
  size_t close_pairs() const {
    size_t close = 0;
    for (NavAgentId a : rig.ids)
      for (NavAgentId b : rig.ids)
        if (!(a == b) && distance(rig.crowd.position(a), rig.crowd.position(b)) < 6) ++close;
    return close;
  }
};
void BM_CrowdWanderScaling(benchmark::State& state) {
  constexpr float kSide = 380;
  const int run = static_cast<int>(state.range(0));
  struct Size {
    int agents, cols, rows;
    std::vector<std::unique_ptr<WanderPart>> parts;
    std::vector<double> per_round_us;
    WanderPart::Tally all;
  };
  std::vector<Size> sizes;
  for (auto [n, cols, rows] : {std::tuple{50, 5, 4}, {200, 5, 1}, {1000, 1, 1}}) {
    Size& sz = sizes.emplace_back(Size{n, cols, rows, {}, {}, {}});
    const float w = kSide / cols, h = kSide / rows;
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r)
        sz.parts.push_back(std::make_unique<WanderPart>(n, 1234 + static_cast<uint32_t>(sz.parts.size()), -kSide / 2 + c * w, -kSide / 2 + r * h,
                                                        -kSide / 2 + (c + 1) * w, -kSide / 2 + (r + 1) * h));
  }
  for (Size& sz : sizes)
    for (auto& part : sz.parts) {
      for (NavAgentId id : part->rig.ids) part->leg(id);
      for (int i = 0; i < 100; ++i) part->update(nullptr);
    }
  for (auto _ : state) {
    for (Size& sz : sizes) {
      WanderPart::Tally round;
      for (auto& part : sz.parts) {
        if (run == 1) {
          part->update(&round);
          continue;
        }
        part->update(nullptr);
        for (int i = 1; i < run; ++i) part->update(&round);
      }
      sz.per_round_us.push_back(round.ms * 1000 / static_cast<double>(round.agent_updates));
      sz.all.ms += round.ms;
      sz.all.agent_updates += round.agent_updates;
      sz.all.pending += round.pending;
      sz.all.legs += round.legs;
    }
  }
  for (Size& sz : sizes) {
    const double us = median(sz.per_round_us);
    size_t close = 0, agents = 0;
    for (auto& part : sz.parts) {
      close += part->close_pairs();
      agents += part->rig.ids.size();
    }
    const std::string n = std::to_string(sz.agents);
    const double agent_s = static_cast<double>(sz.all.agent_updates) * kDt;
    state.counters["us_per_agent_" + n] = us;
    state.counters["pending_share_" + n] =
        static_cast<double>(sz.all.pending) / static_cast<double>(sz.all.agent_updates);
    state.counters["legs_per_agent_s_" + n] = static_cast<double>(sz.all.legs) / agent_s;
    state.counters["within_6m_" + n] = static_cast<double>(close) / static_cast<double>(agents);
    per_agent_us()[{run, sz.agents}].push_back(us);
  }
}
BENCHMARK(BM_CrowdWanderScaling)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdWanderScaling)->Arg(8)->Iterations(60)->Unit(benchmark::kMillisecond);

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
  for (auto [run, how] : {std::pair{1, "frame"}, {8, "warm"}}) {
    if (!per.count({run, 50}) || !per.count({run, 1000})) continue;
    // Ratios within each repetition (the sizes shared its machine load), then their median.
    const std::vector<double>&a = per.at({run, 50}), &b = per.at({run, 1000});
    std::vector<double> growth;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) growth.push_back(b[i] / a[i]);
    const double g = tl::median(growth);
    char name[80];
    std::snprintf(name, sizeof name, "crowd cost per agent, 1,000 against 50 (%s)", how);
    std::printf("  %-58s %8.2f x  (%.2f us at 50, %.2f us at 1,000; %zu run(s), %.2f..%.2f x; target <= %.1f x) %s\n",
                name, g, tl::median(a), tl::median(b), growth.size(),
                *std::min_element(growth.begin(), growth.end()), *std::max_element(growth.begin(), growth.end()),
                tl::kPerAgentGrowthTarget, g <= tl::kPerAgentGrowthTarget ? "MET" : "MISSED");
  }
  return 0;
}
