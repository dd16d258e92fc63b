// The frames whose cost is mostly full-screen post effects, in the real game at 1280x720 on
// the offscreen context with the machine's own (software) GL:
//   kill camera riding behind the bullet (radial blur, the target outlined),
//   kill camera on a cinematic bullet (its own camera, the target outlined),
//   scoped with the thermal sight on (grade and tint over the whole sight),
// beside a frame with no effects (the plain sight). gl_ms is the drawing alone (render and
// finish) and gl_cpu_ms the processor time the whole process spent on it (steadier on a
// shared machine); set LP_NUM_THREADS=1 for the figure a loaded machine sees.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "bench/common/OffscreenGame.h"
#include "content/shooting/ShootingParts.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/shooting/ScriptControls.h"
#include "render/DrawList.h"
#include "render/GlRenderer.h"
#include "render/Window.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kFrames = 60;
using Clock = std::chrono::steady_clock;

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Game : OffscreenGame {
  DrawList list;
  bool playing = false;

  Game() {
    dev.set_memory_mb_override(3000);
    if (!start_offscreen(kW, kH)) return;
    Global_Scripts::reset_for_new_run();
    e.open_scene("Game_Play");
    for (int i = 0; i < 60 * 120 && !live("ClaimBtn"); ++i) step();
    Object* claim = live("ClaimBtn");
    if (!claim || !claim->get<Button>()) return;
    claim->get<Button>()->click();
    for (int i = 0; i < 60; ++i) step();
    playing = true;
  }
  void step() { e.frame(1.0f / 60); }
  Object* live(const char* name) {
    Object* o = e.find(name);
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  bool in_flight() {
    Gun* g = Gun::instance.get();
    Object* b = g ? g->bullet.get() : nullptr;
    return b && b->get<AS_Bullet>() && b->get<AS_Bullet>()->enabled();
  }
  // A followed shot with the given bullet at the heart of an animal in front of the rifle.
  bool start_shot(int bullet) {
    Gun* g = Gun::instance.get();
    LevelsHandler* level = LevelsHandler::instance.get();
    if (!g || !level) return false;
    for (Collider* c : e.active_scene()->find_all<Collider>()) {
      if (c->object().name != "Zone_Heart" || !c->object().active_in_hierarchy()) continue;
      for (int i = 0; i < 240 && (g->bullet || g->gunState != 0); ++i) step();
      if (!shooting_controls::aim_at(e, c->bounds().center)) continue;
      step();
      g->currentbullet = bullet;
      level->Total_TargetCount = DamageManager::KilledAnimal + 1;  // the last kill: followed
      shooting_controls::fire(e);
      for (int i = 0; i < 600 && g->bullet && !in_flight(); ++i) step();
      for (int i = 0; i < 3 && in_flight(); ++i) step();  // past the camera's switch
      if (in_flight()) return true;
    }
    return false;
  }
  // The sight's thermal view, kept on for as long as the benchmark needs it.
  bool thermal(bool on) {
    LevelsHandler* level = LevelsHandler::instance.get();
    if (!level) return false;
    if (on) {
      level->Infra_Active(nullptr);
      level->infraTime = 1e9f;
    } else {
      level->infraTime = -1;  // runs out on the next frame
    }
    return true;
  }
};

Game& game() {
  static Game g;
  return g;
}

// kFrames frames as the window draws them; `keep` puts the state back outside the timing.
template <class Keep>
void frames(benchmark::State& state, Keep keep) {
  Game& g = game();
  if (!g.renderer || !g.playing) {
    state.SkipWithError(("the game does not run here: " + g.error).c_str());
    return;
  }
  double gl = 0, cpu = 0;
  int cameras = 0, effects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bool ok = keep();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("cannot hold the frame");
      return;
    }
    Clock::time_point t0;
    g.e.frame(1.0f / 60, [&] {
      g.view->build(g.e, kW, kH, g.list);
      t0 = Clock::now();
      double c0 = cpu_ms();
      g.renderer->render(g.list, kW, kH);
      g.renderer->finish();
      gl += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      cpu += cpu_ms() - c0;
    });
    cameras = static_cast<int>(g.list.cameras.size());
    effects = 0;
    for (const CameraView& c : g.list.cameras) effects += c.effects.any();
  }
  state.counters["gl_ms"] = gl / static_cast<double>(state.iterations());
  state.counters["gl_cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = g.renderer->stats().draw_calls;
  state.counters["cameras"] = cameras;
  state.counters["with_effects"] = effects;
}

void BM_Scoped(benchmark::State& state) {
  Game& g = game();
  if (g.playing && !shooting_controls::zoom(g.e)) return state.SkipWithError("the sight does not come up");
  for (int i = 0; i < 60; ++i) g.step();
  frames(state, [] { return true; });
}

void BM_ScopedThermal(benchmark::State& state) {
  Game& g = game();
  if (g.playing && !g.thermal(true)) return state.SkipWithError("no thermal view here");
  for (int i = 0; i < 30; ++i) g.step();
  frames(state, [] { return true; });
  g.thermal(false);
  shooting_controls::zoom(g.e);
  for (int i = 0; i < 60; ++i) g.step();
}

void BM_KillCameraFollow(benchmark::State& state) {
  Game& g = game();
  frames(state, [&] { return g.in_flight() || g.start_shot(shooting_parts::kCinematicBullets); });
}

void BM_KillCameraCinematic(benchmark::State& state) {
  Game& g = game();
  for (int i = 0; i < 600 && g.in_flight(); ++i) g.step();
  frames(state, [&] { return g.in_flight() || g.start_shot(0); });
}

// The passes alone: one camera over a plain ground with a box on it, so that what each
// effect adds to the frame stands out against BM_Bare/none.
void BM_Bare(benchmark::State& state) {
  Game& g = game();
  if (!g.renderer) return state.SkipWithError(("no GL here: " + g.error).c_str());
  static auto ground = std::make_shared<MeshData>(meshgen::grid(400, 400, 8, 8, {}, [](Vec3, Vec3) { return Color{0.3f, 0.5f, 0.25f, 1}; }));
  static auto box = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, Color{0.6f, 0.4f, 0.2f, 1}));
  DrawList d;
  CameraView cam;
  cam.position = {0, 2, -8};
  cam.rotation = Quat::euler(8, 0, 0);
  d.cameras.push_back(cam);
  d.meshes.push_back({ground, Mat4{}, {}});
  d.meshes.push_back({box, Mat4::trs({0, 1, 0}, Quat::euler(0, 30, 0), Vec3::one()), {}});
  d.meshes.back().material.emissive = true;
  d.meshes.back().outline = true;
  PostEffects& e = d.cameras[0].effects;
  switch (state.range(0)) {
    case 1: e.outline = true; break;
    case 2: e.thermal = true; e.tint_strength = 0.35f; e.tint = {1, 0.45f, 0.15f, 1}; break;
    case 3: e.radial_blur = 0.4f; break;
    case 4: e.radial_blur = 0.4f; e.outline = true; break;
    case 5:  // an outlined body filling most of the view, as the kill camera ends
      e.outline = true;
      d.cameras[0].position = {0, 1.2f, -2.2f};
      d.cameras[0].rotation = Quat{};
      break;
    default: break;
  }
  const char* names[] = {"none", "outline", "thermal", "blur", "blur+outline", "outline close"};
  state.SetLabel(names[state.range(0)]);
  g.renderer->render(d, kW, kH);
  g.renderer->finish();
  double cpu = 0;
  for (auto _ : state) {
    double c0 = cpu_ms();
    g.renderer->render(d, kW, kH);
    g.renderer->finish();
    cpu += cpu_ms() - c0;
  }
  state.counters["gl_cpu_ms"] = cpu / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = g.renderer->stats().draw_calls;
}
BENCHMARK(BM_Bare)->DenseRange(0, 5)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The finished frame copied to a window of its own size, as the game does every frame (run
// last: it makes its own window's context current).
void BM_Present(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions o;
  o.offscreen = true;
  o.width = kW;
  o.height = kH;
  std::string error;
  std::unique_ptr<Window> window = Window::open(o, &error);
  std::unique_ptr<GlRenderer> renderer = window ? GlRenderer::create(&error) : nullptr;
  if (!renderer) return state.SkipWithError(("no GL here: " + error).c_str());
  DrawList empty;
  renderer->render(empty, kW, kH);
  double cpu = 0;
  for (auto _ : state) {
    double c0 = cpu_ms();
    renderer->present(kW, kH);
    renderer->finish();
    cpu += cpu_ms() - c0;
  }
  state.counters["gl_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Scoped)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScopedThermal)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KillCameraFollow)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KillCameraCinematic)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Present)->Iterations(kFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tl
