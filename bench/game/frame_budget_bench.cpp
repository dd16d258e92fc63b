// The frame budget: the frames a player sees most, as `timberline play` runs them, at
// 1280x720 on the offscreen context with the machine's own (software) GL, beside an empty
// frame (clear and read back, nothing drawn) measured in the same run:
//   main menu, briefing (typing over the level), gameplay (20 animals in front of the
//   rifle), scoped (through the sight), kill camera (a followed shot in slow motion).
// For each: the median frame rate against the 90 fps target, and where the frame goes:
// game logic, physics steps (behaviours' steps and the world), draw-list fill (the scene
// view), GL drawing, with draw calls and triangles. The machine is shared, so wall-clock
// figures are noisy: compare the frames with the empty one of the same run.
// Each frame is then measured again with every other core kept busy by a spinning thread,
// as a player's machine is while it compiles or encodes: the software GL's worker threads
// then compete for the cores, and that frame rate has its own, lower target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/OffscreenGame.h"
#include "content/gameplay/GameplayTerrain.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Window.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kTargetFps = 90;
constexpr double kLoadedTargetFps = 60;
// Where 1/90 s should go.
constexpr double kLogicMs = 1, kPhysicsMs = 1, kFillMs = 1, kGlMs = 8;
constexpr int kAnimals = 20;
constexpr int kFrames = 120;

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Times the physics steps of a frame: made after the scene's physics system, so its
// pre-step call follows the pose sync and its step call follows the world's step.
struct PhysicsClock : SceneSystem {
  explicit PhysicsClock(Scene&) {}
  static inline Clock::time_point started;
  static inline double ms = 0;
  void before_physics_step(float) override { started = Clock::now(); }
  void physics_step(float) override { ms += ms_since(started); }
};

// Threads that keep every core but one busy while they live.
class BusyCores {
 public:
  BusyCores() {
    unsigned n = std::thread::hardware_concurrency();
    for (unsigned i = 1; i < n; ++i)
      threads_.emplace_back([this] {
        unsigned long spins = 0;
        while (!stop_.load(std::memory_order_relaxed)) ++spins;
        sink_.fetch_add(spins, std::memory_order_relaxed);
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  int count() const { return static_cast<int>(threads_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<unsigned long> sink_{0};
  std::vector<std::thread> threads_;
};

struct Figures {
  double fps = 0, frame = 0, logic = 0, physics = 0, fill = 0, gl = 0;
  int draw_calls = 0, triangles = 0, frames = 0;
};
std::map<std::string, Figures>& report() {
  static std::map<std::string, Figures> r;
  return r;
}
std::map<std::string, Figures>& loaded_report() {
  static std::map<std::string, Figures> r;
  return r;
}
int& busy_threads() {
  static int n = 0;
  return n;
}
std::vector<std::string>& order() {
  static std::vector<std::string> o;
  return o;
}

struct Game : OffscreenGame {
  DrawList list;
  int animals = 0;

  Game() {
    dev.set_memory_mb_override(3000);
    if (!start_offscreen(kW, kH)) return;
    Global_Scripts::reset_for_new_run();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  Object* live(const char* name) {
    Object* o = e.find(name);
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  void open(const char* scene) {
    e.open_scene(scene);
    e.active_scene()->system<PhysicsClock>();
  }
  // Through the loading of the level to the briefing, which then types for a while.
  bool to_briefing() {
    open("Game_Play");
    for (int i = 0; i < 60 * 120 && !live("ClaimBtn"); ++i) e.frame(1.0f / 60);
    frames(20);
    return live("ClaimBtn") != nullptr;
  }
  bool to_play() {
    Object* b = live("ClaimBtn");
    if (!b || !b->get<Button>()) return false;
    b->get<Button>()->click();
    frames(60);
    top_up_animals();
    return true;
  }
  // Copies of the level's own animals, spread over the ground in front of the sight.
  void top_up_animals() {
    std::vector<Object*> bodies;
    for (ThermalSignature* t : e.find_all<ThermalSignature>()) bodies.push_back(&t->object());
    animals = static_cast<int>(bodies.size());
    Object* cam = e.find("FPSCamera");
    if (bodies.empty() || !cam) return;
    Vec3 f = cam->forward(), r = cam->right();
    f.y = r.y = 0;
    f = f.normalized();
    r = r.normalized();
    for (int i = 0; animals < kAnimals; ++i, ++animals) {
      Object& original = *bodies[static_cast<size_t>(i) % bodies.size()];
      Vec3 at = cam->position() + f * (35.0f + 9.0f * static_cast<float>(i / 4)) + r * (static_cast<float>(i % 4) - 1.5f) * 10.0f;
      Vec3 ground = terrain::on_ground({at.x, at.z});
      e.active_scene()->instantiate(original, ground, Quat::euler(0, static_cast<float>(i) * 47.0f, 0), original.parent());
    }
  }
  bool in_flight() {
    Gun* g = Gun::instance.get();
    Object* b = g ? g->bullet.get() : nullptr;
    return b && b->get<AS_Bullet>() && b->get<AS_Bullet>()->enabled();
  }
  // A followed shot at the heart of the next animal standing in front of the rifle.
  bool start_followed_shot() {
    Gun* g = Gun::instance.get();
    LevelsHandler* level = LevelsHandler::instance.get();
    if (!g || !level) return false;
    for (Collider* c : e.active_scene()->find_all<Collider>()) {
      if (c->object().name != "Zone_Heart" || !c->object().active_in_hierarchy()) continue;
      for (int i = 0; i < 240 && (g->bullet || g->gunState != 0); ++i) e.frame(1.0f / 60);
      frames(30);
      if (!shooting_controls::aim_at(e, c->bounds().center)) continue;
      e.frame(1.0f / 60);
      level->Total_TargetCount = DamageManager::KilledAnimal + 1;  // this shot is the last kill: followed
      shooting_controls::fire(e);
      for (int i = 0; i < 600 && g->bullet && !in_flight(); ++i) e.frame(1.0f / 60);
      if (in_flight()) return true;
    }
    return false;
  }

  // One frame as the window runs it, split into its parts.
  void measured_frame(Figures& f, std::vector<double>& totals) {
    PhysicsClock::ms = 0;
    Clock::time_point t0 = Clock::now(), t1, t2, t3;
    e.frame(1.0f / 60, [&] {
      t1 = Clock::now();
      view->build(e, kW, kH, list);
      t2 = Clock::now();
      renderer->render(list, kW, kH);
      renderer->finish();
      t3 = Clock::now();
    });
    double total = ms_since(t0);
    double fill = std::chrono::duration<double, std::milli>(t2 - t1).count();
    double gl = std::chrono::duration<double, std::milli>(t3 - t2).count();
    totals.push_back(total);
    f.fill += fill;
    f.gl += gl;
    f.physics += PhysicsClock::ms;
    f.logic += total - fill - gl - PhysicsClock::ms;
    f.draw_calls = renderer->stats().draw_calls;
    f.triangles = renderer->stats().triangles;
    ++f.frames;
  }
};

Game& game() {
  static Game g;
  return g;
}

// Medians and means of the measured frames.
Figures summed_up(Figures f, std::vector<double>& totals) {
  if (f.frames == 0) return f;
  std::sort(totals.begin(), totals.end());
  const double n = f.frames;
  f.frame = totals[totals.size() / 2];
  f.fps = f.frame > 0 ? 1000 / f.frame : 0;
  f.logic /= n;
  f.physics /= n;
  f.fill /= n;
  f.gl /= n;
  return f;
}

void publish(benchmark::State& state, const std::string& name, Figures f, std::vector<double>& totals) {
  if (f.frames == 0) return;
  f = summed_up(f, totals);
  state.counters["fps_median"] = f.fps;
  state.counters["vs_target"] = f.fps / kTargetFps;
  state.counters["logic_ms"] = f.logic;
  state.counters["physics_ms"] = f.physics;
  state.counters["fill_ms"] = f.fill;
  state.counters["gl_ms"] = f.gl;
  state.counters["draw_calls"] = f.draw_calls;
  state.counters["triangles"] = f.triangles;
  if (!report().count(name)) order().push_back(name);
  report()[name] = f;
}

// The same frame again, kFrames times, with every other core busy; `keep` as below.
template <class Keep>
void loaded_frames_of(const std::string& name, Keep keep) {
  Game& g = game();
  Figures f;
  std::vector<double> totals;
  {
    BusyCores busy;
    busy_threads() = busy.count();
    for (int i = 0; i < kFrames; ++i) {
      if (!keep(false)) break;
      g.measured_frame(f, totals);
    }
  }
  if (f.frames > 0) loaded_report()[name] = summed_up(f, totals);
}

// Runs kFrames measured frames, then as many on a busy machine (after the benchmark's own
// timed loop); `keep(timed)` puts the state back when a frame left it (a shot that landed),
// outside the timing.
template <class Keep>
void frames_of(benchmark::State& state, const std::string& name, Keep keep) {
  Game& g = game();
  Figures f;
  std::vector<double> totals;
  for (auto _ : state) {
    if (!keep(true)) {
      state.SkipWithError(("cannot hold the " + name + " frame").c_str());
      return;
    }
    g.measured_frame(f, totals);
  }
  publish(state, name, f, totals);
  loaded_frames_of(name, keep);
  if (loaded_report().count(name)) state.counters["fps_median_busy"] = loaded_report()[name].fps;
}

bool have_gl(benchmark::State& state) {
  if (game().renderer) return true;
  state.SkipWithError(("no offscreen GL here: " + game().error).c_str());
  return false;
}

void BM_EmptyFrame(benchmark::State& state) {
  if (!have_gl(state)) return;
  Game& g = game();
  DrawList empty;
  Figures f;
  std::vector<double> totals;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    g.renderer->render(empty, kW, kH);
    g.renderer->finish();
    double ms = ms_since(t0);
    totals.push_back(ms);
    f.gl += ms;
    ++f.frames;
  }
  publish(state, "empty frame", f, totals);
}

void BM_MainMenu(benchmark::State& state) {
  if (!have_gl(state)) return;
  Game& g = game();
  g.open("MainMenu");
  g.frames(120);
  frames_of(state, "main menu", [](bool) { return true; });
}

void BM_Briefing(benchmark::State& state) {
  if (!have_gl(state)) return;
  if (!game().to_briefing()) {
    state.SkipWithError("the briefing never showed");
    return;
  }
  frames_of(state, "briefing", [](bool) { return true; });
}

void BM_Gameplay(benchmark::State& state) {
  if (!have_gl(state)) return;
  Game& g = game();
  if (!g.to_play()) {
    state.SkipWithError("no way into play");
    return;
  }
  frames_of(state, "gameplay", [](bool) { return true; });
  state.counters["animals"] = g.animals;
}

void BM_Scoped(benchmark::State& state) {
  if (!have_gl(state)) return;
  Game& g = game();
  if (!shooting_controls::zoom(g.e)) {
    state.SkipWithError("the sight does not come up");
    return;
  }
  g.frames(30);
  frames_of(state, "scoped", [](bool) { return true; });
  shooting_controls::zoom_toggle(game().e);
  g.frames(30);
}

void BM_KillCamera(benchmark::State& state) {
  if (!have_gl(state)) return;
  Game& g = game();
  frames_of(state, "kill camera", [&](bool timed) {
    if (g.in_flight()) return true;
    if (timed) state.PauseTiming();
    bool ok = g.start_followed_shot();
    if (timed) state.ResumeTiming();
    return ok;
  });
}

BENCHMARK(BM_EmptyFrame)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MainMenu)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Briefing)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gameplay)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scoped)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KillCamera)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void print_budget() {
  if (order().empty()) return;
  std::printf("\nframe budget at %dx%d (medians of %d frames; parts are means; targets: %.0f fps, logic <= %.0f ms, "
              "physics <= %.0f ms, fill <= %.0f ms, GL <= %.0f ms)\n",
              kW, kH, kFrames, kTargetFps, kLogicMs, kPhysicsMs, kFillMs, kGlMs);
  std::printf("  %-12s %7s %7s %8s %8s %8s %8s %6s %9s  %s\n", "frame", "fps", "ms", "logic", "physics", "fill", "GL",
              "calls", "triangles", "fps target");
  const Figures* empty = report().count("empty frame") ? &report()["empty frame"] : nullptr;
  for (const std::string& name : order()) {
    const Figures& f = report()[name];
    std::printf("  %-12s %7.1f %7.2f %8.2f %8.2f %8.2f %8.2f %6d %9d  ", name.c_str(), f.fps, f.frame, f.logic, f.physics,
                f.fill, f.gl, f.draw_calls, f.triangles);
    if (&f == empty) std::printf("(baseline)\n");
    else std::printf("%.2f of %.0f %s\n", f.fps / kTargetFps, kTargetFps, f.fps >= kTargetFps ? "MET" : "MISSED");
  }
  if (empty) std::printf("  (the empty frame is what clearing and reading back 1280x720 costs here)\n");
  if (loaded_report().empty()) return;
  std::printf("\nthe same frames with every other core busy (%d spinning threads; target %.0f fps)\n", busy_threads(),
              kLoadedTargetFps);
  std::printf("  %-12s %7s %7s %8s %8s %8s %8s  %s\n", "frame", "fps", "ms", "logic", "physics", "fill", "GL", "fps target");
  for (const std::string& name : order()) {
    if (!loaded_report().count(name) || name == "empty frame") continue;
    const Figures& f = loaded_report()[name];
    std::printf("  %-12s %7.1f %7.2f %8.2f %8.2f %8.2f %8.2f  %.2f of %.0f %s\n", name.c_str(), f.fps, f.frame, f.logic,
                f.physics, f.fill, f.gl, f.fps / kLoadedTargetFps, kLoadedTargetFps,
                f.fps >= kLoadedTargetFps ? "MET" : "MISSED");
  }
}

}  // namespace
}  // namespace tl

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tl::print_budget();
  return 0;
}
