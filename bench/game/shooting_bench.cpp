// One gameplay frame with a followed shot in flight: the slow-motion bullet sweeping and
// looking ahead every physics step, the bullet camera riding it, the aim ray, the rifle,
// and 20 target animals with their hit zones among 200 trees on the ground. Target: a
// median frame (logic and physics steps) of at most 1 ms. Prints the median, its ratio
// to the target, the physics steps per frame and the share of the frame spent bringing the
// physics world's poses up to date with the objects (target: under 5%) as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/animals/AnimalTemplates.h"
#include "content/shooting/PlayerRig.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/Store.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "state/Global_Scripts.h"

namespace {

constexpr double kTargetMs = 1.0;
constexpr double kSyncShareTarget = 0.05;

// Two clocks on either side of the physics system's pre-step sync: systems run in the order
// the scene made them, so one made before the physics system and one after bracket it.
struct SyncClock {
  static inline std::chrono::steady_clock::time_point started;
  static inline double seconds = 0;
};
struct SyncStart : tl::SceneSystem {
  explicit SyncStart(tl::Scene&) {}
  void before_physics_step(float) override { SyncClock::started = std::chrono::steady_clock::now(); }
};
struct SyncEnd : tl::SceneSystem {
  explicit SyncEnd(tl::Scene&) {}
  void before_physics_step(float) override {
    SyncClock::seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - SyncClock::started).count();
  }
};

struct Range {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  tl::PlayerRig rig;
  LevelsHandler* level = nullptr;
  std::vector<tl::Object*> animals;
  size_t next = 0;

  Range() {
    e.echo_log = false;
    e.store = store.get();
    device.set_memory_mb_override(3000);
    e.device = &device;
    Global_Scripts::reset_for_new_run();
    Global_Scripts::CurrLevelIndex = 0;
    e.register_scene("Bench", 0, [this](tl::Scene& s) { build(s); });
    e.open_scene("Bench");
    e.active_scene()->system<SyncEnd>();
    for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
  }

  void build(tl::Scene& s) {
    s.system<SyncStart>();
    tl::add_box_collider(s.create("Ground"), {800, 1, 800}, {0, -0.5f, 0});
    for (int i = 0; i < 200; ++i) {
      tl::Object& tree = s.create("Tree");
      float a = static_cast<float>(i) * 2.399f, r = 30 + static_cast<float>(i % 50) * 6;
      tree.set_position({std::sin(a) * r, 0, std::cos(a) * r - 40});
      tl::add_box_collider(tree, {0.5f, 6, 0.5f}, {0, 3, 0});
    }
    rig = tl::build_player_rig(s, {});
    tl::Object& h = s.create("GamePlay_GUI_Handler");
    auto& hud = h.add<GamePlay_GUI_Handler>();
    hud.GunsModel = rig.guns_model;
    hud.GunsBolt = rig.guns_bolt;
    hud.DummyGuns = rig.dummy_guns;
    hud.CameraControlPad = rig.camera_control_pad;
    hud.kills = {1000};  // the range is never won
    for (const char* n : {"hitText", "ScoreText"}) {
      tl::Object& t = s.create(n, &h);
      t.add<tl::Text>();
      (n[0] == 'h' ? hud.hitText : hud.ScoreText) = &t;
    }
    level = &s.create("LevelsHandler").add<LevelsHandler>();
    level->TargetCount = {20};
    level->TimeCount = {300};
    for (int i = 0; i < 20; ++i) {
      AnimalBuild b = build_target_animal(s, nullptr, AnimalKind::Deer);
      float x = -40 + static_cast<float>(i % 5) * 20, z = 70 + static_cast<float>(i / 5) * 40;
      b.root->set_pose({x, 0, z}, tl::Quat::euler(0, 90, 0));
      animals.push_back(b.root);
    }
  }

  Gun& gun() { return *Gun::instance.get(); }
  bool in_flight() {
    tl::Object* b = gun().bullet.get();
    return b && b->get<AS_Bullet>()->enabled();
  }

  // Aims at the next standing deer's heart and fires a followed shot; runs until it flies.
  bool start_shot() {
    for (size_t tries = 0; tries < animals.size(); ++tries) {
      tl::Object* deer = animals[next++ % animals.size()];
      if (!deer || deer->destroyed() || !deer->active_in_hierarchy()) continue;
      tl::Object* heart = deer->find_descendant("Zone_Heart");
      if (!heart) continue;
      for (int i = 0; i < 120 && (gun().bullet || gun().gunState != 0); ++i) e.frame(1.0f / 60);
      for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);  // past the fire rate
      tl::shooting_controls::aim_at(e, heart->get<tl::Collider>()->bounds().center);
      e.frame(1.0f / 60);
      level->Total_TargetCount = DamageManager::KilledAnimal + 1;  // every shot is the last kill
      tl::shooting_controls::fire(e);
      for (int i = 0; i < 600 && gun().bullet && !in_flight(); ++i) e.frame(1.0f / 60);
      if (in_flight()) return true;
    }
    return false;
  }
};

void BM_FollowedShotFrame(benchmark::State& state) {
  Range r;
  std::vector<double> ms;
  ms.reserve(4096);
  double steps = 0, total_ms = 0, sync_ms = 0;
  int shots = 0;
  for (auto _ : state) {
    if (!r.in_flight()) {
      state.PauseTiming();
      if (!r.start_shot()) {
        state.SkipWithError("no shot could be started");
        break;
      }
      ++shots;
      state.ResumeTiming();
    }
    const double fixed_before = r.e.time().fixed_time;
    const float step = r.e.time().fixed_delta_time;
    SyncClock::seconds = 0;
    const auto t0 = std::chrono::steady_clock::now();
    r.e.frame(1.0f / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    total_ms += ms.back();
    sync_ms += SyncClock::seconds * 1000;
    steps += (r.e.time().fixed_time - fixed_before) / step;
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["p90_ms"] = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
  state.counters["target_ratio"] = median / kTargetMs;
  state.counters["physics_steps_per_frame"] = ms.empty() ? 0 : steps / static_cast<double>(ms.size());
  state.counters["shots"] = shots;
  const double share = total_ms > 0 ? sync_ms / total_ms : 0;
  state.counters["pose_sync_share"] = share;
  state.counters["pose_sync_vs_target"] = share / kSyncShareTarget;
}
BENCHMARK(BM_FollowedShotFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The launch of a bullet that drops under gravity: with nothing within its first 20 m the
// trajectory prediction walks up to 2,000 one-metre rays. A one-off cost per such shot.
void BM_GravityBulletLaunch(benchmark::State& state) {
  Range r;
  tl::Object& tpl = *r.gun().TotalBullets[3];
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    tl::Object& b = r.e.active_scene()->instantiate(tpl, {0, 40, 0}, tl::Quat::look_rotation({0, 0.02f, -1}));
    b.get<AS_Bullet>()->set_enabled(true);
    tl::Ref<tl::Object> keep = b.ref();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    r.e.frame(1.0f / 60);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    if (keep) r.e.active_scene()->destroy(*keep);
    r.e.frame(1.0f / 60);
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["launch_frame_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
}
BENCHMARK(BM_GravityBulletLaunch)->Iterations(20)->Unit(benchmark::kMillisecond);

// Keeps the followed-shot counters for the lines printed at the end.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> followed;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_name.str().starts_with("BM_FollowedShotFrame"))
        for (const auto& [name, value] : r.counters) followed[name] = value;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!reporter.followed.empty()) {
    const double ms = reporter.followed["median_ms"], share = reporter.followed["pose_sync_share"];
    std::printf("\nfollowed-shot frame       %8.3f ms median (target <= %.3f ms) %s\n", ms, kTargetMs,
                ms <= kTargetMs ? "MET" : "MISSED");
    std::printf("pose sync share           %8.3f of the frame (target < %.2f) %s\n", share, kSyncShareTarget,
                share < kSyncShareTarget ? "MET" : "MISSED");
  }
  benchmark::Shutdown();
  return 0;
}
