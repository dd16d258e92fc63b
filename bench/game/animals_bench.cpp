// Frames of the animals, logic only (behaviours, physics, agents; nothing drawn):
// - one gameplay frame: 20 wandering animals (10 calm ones on the navmesh, 10 runners on
//   character controllers), 3 dogs chasing a moving player, the water tiles and the
//   environment dressing; target a median of at most 1 ms;
// - wandering frames of 23, 103 and 503 animals: the cost per animal stays within twice
//   the 23-animal figure (the counter per_animal_vs_23);
// - a hunt frame: 20 animals, 3 attackers, wounded animals bleeding, an impact burst and
//   the focused animal's outline; target a median of at most 0.5 ms.
// Each prints its median, and its ratio to its target, as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "content/animals/AnimalTemplates.h"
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
#include "effects/BloodTrail.h"
#include "effects/ImpactEffects.h"
#include "level/DamageForRandom.h"
#include "level/Enemy.h"
#include "services/VegetationLod.h"

namespace {

constexpr double kTargetMs = 1.0;

// A headless engine with an in-memory store, opening one scene that `build` fills.
struct BenchEngine {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;

  void open(const char* name, std::function<void(tl::Scene&)> build) {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    e.device = &device;
    e.register_scene(name, 0, std::move(build));
    e.open_scene(name);
  }
};

struct World : BenchEngine {
  tl::Object* player = nullptr;
  tl::CharacterController* body = nullptr;
  double t = 0;

  World() {
    open("Bench", [this](tl::Scene& s) { build(s); });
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

double median_of(std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

// Times one `frame()` per iteration; the median in milliseconds.
template <class Frame>
double median_frame_ms(benchmark::State& state, Frame frame) {
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return median_of(ms);
}

// Guard dogs still on the player's track.
int dogs_chasing(tl::Engine& e) {
  int chasing = 0;
  for (auto* d : e.find_all<PrisonDogcontroller>()) chasing += d->distance < d->max_followdistance;
  return chasing;
}

void BM_AnimalsGameplayFrame(benchmark::State& state) {
  World w;
  const double median = median_frame_ms(state, [&] { w.frame(); });
  const int chasing = dogs_chasing(w.e);
  state.counters["median_ms"] = median;
  state.counters["target_ratio"] = median / kTargetMs;
  state.counters["dogs_chasing"] = chasing;
}
BENCHMARK(BM_AnimalsGameplayFrame)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A field of `wanderers` animals (half calm on the navmesh, half runners) and 3 dogs,
// spread wider as they grow in number so the crowd's density stays alike; the player
// stands far from the calm ones, so none turns.
struct Herd : BenchEngine {
  tl::Object* player = nullptr;

  explicit Herd(int wanderers) {
    open("Herd", [this, wanderers](tl::Scene& s) { build(s, wanderers); });
    for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
  }

  void build(tl::Scene& s, int n) {
    const float half = 60 + 8 * std::sqrt(static_cast<float>(n));
    tl::Object& ground = s.create("Ground");
    tl::add_box_collider(ground, {half * 2 + 20, 1, half * 2 + 20}, {0, -0.5f, 0});
    tl::bake_navmesh(s);
    player = &s.create("Player");
    player->tag = "Player";
    player->layer = 2;
    player->add<tl::CharacterController>();
    WandererLinks wl;
    for (int i = 0; i < n; ++i) {
      // A sunflower spiral keeps neighbours apart at any count, all beyond 30 m.
      const float r = 30 + (half - 30) * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(n));
      const float a = static_cast<float>(i) * 2.39996f;
      const tl::Vec3 at{std::cos(a) * r, 0.1f, std::sin(a) * r};
      (i % 2 ? wl.runners : wl.calm).push_back(at);
    }
    wl.wander_radius = 8;
    add_wanderers(s, wl);
    AttackerLinks al;
    al.dogs = {{half - 5, 0, 0}, {-half + 5, 0, 0}, {0, 0, half - 5}};
    al.chase_radius = 5;  // they stay where they are: this frame is about wandering
    add_attackers(s, al);
  }
};

double g_per_animal_23 = 0;

void BM_WanderingFrame(benchmark::State& state) {
  const int wanderers = static_cast<int>(state.range(0)) - 3;
  Herd h(wanderers);
  const double median = median_frame_ms(state, [&] { h.e.frame(1.0f / 60); });
  const double per_animal_us = median * 1000 / static_cast<double>(state.range(0));
  if (state.range(0) == 23) g_per_animal_23 = per_animal_us;
  state.counters["median_ms"] = median;
  state.counters["per_animal_us"] = per_animal_us;
  if (g_per_animal_23 > 0) state.counters["per_animal_vs_23"] = per_animal_us / g_per_animal_23;
}
BENCHMARK(BM_WanderingFrame)->Arg(23)->Arg(103)->Arg(503)->Iterations(600)->Unit(benchmark::kMicrosecond);

constexpr double kHuntTargetMs = 0.5;

// The hunt as the player meets it: 20 animals of the hunt's own models (10 random animals
// running on character controllers, 8 of them wounded and bleeding; 10 calm ones), 3
// attackers chasing the player, a target animal lit by its outline, and a bullet's impact
// burst thrown up every half second.
struct Hunt : BenchEngine {
  tl::Object* player = nullptr;
  tl::CharacterController* body = nullptr;
  double t = 0;
  int frames = 0;

  Hunt() {
    open("Hunt", [this](tl::Scene& s) { build(s); });
    for (int i = 0; i < 120; ++i) frame();
  }

  void build(tl::Scene& s) {
    tl::Object& ground = s.create("Ground");
    tl::add_box_collider(ground, {300, 1, 300}, {0, -0.5f, 0});
    ground.add<SurfaceImpact>().surface = Surface::Snow;
    tl::bake_navmesh(s);
    player = &s.create("Player");
    player->tag = "Player";
    player->layer = 2;
    body = &player->add<tl::CharacterController>();

    for (int i = 0; i < 10; ++i) {
      const float a = static_cast<float>(i) * 0.628f;
      AnimalBuild b = build_random_animal(s, nullptr, AnimalKind::Deer);
      b.root->set_position({std::cos(a) * 60, 0.05f, std::sin(a) * 60});
      auto& cc = b.root->add<tl::CharacterController>();
      cc.radius = 0.3f;
      cc.height = 1.2f;
      cc.center = {0, 0.6f, 0};
      b.root->add<Enemy>();
      if (i < 8) b.root->get<DamageForRandom>()->ApplyDamage(30, {}, 60);  // wounded: it bleeds
    }
    WandererLinks wl;
    for (int i = 0; i < 10; ++i) {
      const float a = static_cast<float>(i) * 0.628f + 0.3f;
      wl.calm.push_back({std::cos(a) * 90, 0, std::sin(a) * 90});
    }
    add_wanderers(s, wl);
    AttackerLinks al;
    al.dogs = {{15, 0, 0}};
    al.wolves = {{-12, 0, 8}};
    al.bears = {{0, 0, -18}};
    add_attackers(s, al);
    AnimalBuild target = build_target_animal(s, nullptr, AnimalKind::Moose);
    target.root->set_position({0, 0, 40});
    target.root->get<tl::OutlineEffect>()->set_enabled(true);
  }

  void frame() {
    t += 1.0 / 60;
    const tl::Vec3 want{static_cast<float>(std::cos(t * 0.4) * 10), 0, static_cast<float>(std::sin(t * 0.4) * 10)};
    tl::Vec3 step = want - player->position();
    step.y = -0.1f;
    body->move(step);
    if (++frames % 30 == 0) {
      tl::Scene& s = *e.active_scene();
      tl::Object& fx = s.instantiate(impact_template(s, frames % 60 ? Surface::Flesh : Surface::Snow), want, {});
      s.destroy(fx, 2);
    }
    e.frame(1.0f / 60);
  }
};

void BM_HuntFrameWithWounds(benchmark::State& state) {
  Hunt h;
  const double median = median_frame_ms(state, [&] { h.frame(); });
  int drops = 0;
  for (auto* b : h.e.find_all<BloodTrail>()) drops += b->drops;
  const int chasing = dogs_chasing(h.e);
  state.counters["median_ms"] = median;
  state.counters["target_ratio"] = median / kHuntTargetMs;
  state.counters["blood_drops"] = drops;
  state.counters["attackers_chasing"] = chasing;
}
BENCHMARK(BM_HuntFrameWithWounds)->Iterations(2000)->Unit(benchmark::kMicrosecond);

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
