// What keeping the last shot's path costs the physics step: the recorder's own step
// (watching the rifle and taking one sample of a live bullet) in a range with 20 target
// animals. Each record restarts after 3000 samples, so the start of a shot (picking
// the animal it was aimed at) is counted too. Target: at most 1 us per physics step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>
#include <memory>

#include "bench/common/LinePerRun.h"
#include "content/animals/AnimalTemplates.h"
#include "content/shooting/PlayerRig.h"
#include "content/shooting/ShootingParts.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "shooting/AS_Bullet.h"
#include "shooting/ShotPath.h"
#include "state/Global_Scripts.h"

namespace {

constexpr double kTargetNs = 1000;

struct Range {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  ShotRecorder* recorder = nullptr;
  AS_Bullet* flight = nullptr;

  Range() {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    e.device = &device;
    Global_Scripts::reset_for_new_run();
    e.register_scene("Bench", 0, [this](tl::Scene& s) {
      tl::add_box_collider(s.create("Ground"), {800, 1, 800}, {0, -0.5f, 0});
      tl::build_player_rig(s, {});
      recorder = &s.create("ShotRecorder").add<ShotRecorder>();
      for (int i = 0; i < 20; ++i) {
        AnimalBuild b = build_target_animal(s, nullptr, static_cast<AnimalKind>(i % 4));
        float a = static_cast<float>(i) * 0.3f;
        b.root->set_position({std::sin(a) * 150, 0, std::cos(a) * 150});
      }
    });
    e.open_scene("Bench");
    for (int i = 0; i < 10; ++i) e.frame(1.0f / 60);
    tl::Scene& s = *e.active_scene();
    tl::Object& b = s.instantiate(tl::shooting_parts::bullet_template(s, 0, 3), {0, 1.6f, 0}, tl::Quat{});
    flight = b.get<AS_Bullet>();
    flight->set_enabled(true);
    e.frame(1.0f / 60);
  }
};

void BM_RecordOnePhysicsStep(benchmark::State& state) {
  Range r;
  r.recorder->begin(*r.flight);
  size_t n = 0;
  for (auto _ : state) {
    r.recorder->on_physics_step();
    if (++n == 3000) {
      n = 0;
      r.recorder->begin(*r.flight);
    }
  }
  // A record that stopped taking samples would measure nothing.
  if (r.recorder->last().finished || r.recorder->last().points.empty()) state.SkipWithError("the record took no samples");
}
BENCHMARK(BM_RecordOnePhysicsStep);

}  // namespace

// Prints the per-step cost and its ratio to the target after the table.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tl::LinePerRun reporter([](double ns) {
    std::printf("shot path: %.1f ns per physics step, %.3f of the 1 us target\n", ns, ns / kTargetNs);
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
