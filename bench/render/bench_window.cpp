// A gameplay frame as `timberline play` runs it, at 1280x720 on the offscreen context with
// the machine's own (software) GL: the real gameplay scene in play, topped up to 20 animals
// in front of the rifle. Reports frames per second and the frame split: game logic (the
// engine's frame without drawing), the scene view (filling the draw list) and GL drawing.
// Target: 60 fps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "content/gameplay/GameplayTerrain.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Window.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kTargetFps = 60;
constexpr int kAnimals = 20;

// The view keeps a plain pointer to the renderer, and the renderer needs the window's context.
// Declared in this order, they are destroyed view first and window last.
struct Game {
  Engine e;
  std::unique_ptr<Store> store = Store::in_memory();
  Device dev;
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<SceneView> view;
  DrawList list;
  std::string error;
  int animals = 0;

  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowOptions o;
    o.offscreen = true;
    // The window can stay tiny because the frame size is passed to build() and render() on each
    // call; the engine is told the same size through its screen fields.
    o.width = 64;
    o.height = 64;
    window = Window::open(o, &error);
    if (window) renderer = GlRenderer::create(&error);
    if (!renderer) return;
    view = std::make_unique<SceneView>(renderer.get());

    e.echo_log = false;
    e.store = store.get();
    dev.set_memory_mb_override(3000);
    e.device = &dev;
    e.assets().worker_threads = false;
    e.screen.width = e.screen.native_width = kW;
    e.screen.height = e.screen.native_height = kH;
    ContentRegistry::install(e);
    Global_Scripts::reset_for_new_run();
    e.open_scene("Game_Play");
    // Through the briefing into play.
    for (int i = 0; i < 60 * 120; ++i) {
      // Waits at most 7200 frames, two minutes of game time, for the button to exist, be active
      // and carry a Button. If it never does, setup carries on without the click.
      e.frame(1.0f / 60);
      Object* b = e.find("ClaimBtn");
      if (b && b->active_in_hierarchy() && b->get<Button>()) {
        b->get<Button>()->click();
        break;
      }
    }
    for (int i = 0; i < 60; ++i) e.frame(1.0f / 60);
    top_up_animals();
  }

  // Copies of the level's own animals, spread over the ground in front of the sight.
  void top_up_animals() {
    // The originals are gathered before any copy is made, so copies are always taken from the
    // level's own animals.
    std::vector<Object*> bodies;
    for (ThermalSignature* t : e.find_all<ThermalSignature>()) bodies.push_back(&t->object());
    animals = static_cast<int>(bodies.size());
    Object* cam = e.find("FPSCamera");
    // With nothing to copy or no sight to place by, the scene keeps the level's own count, which
    // is what the counter then reports.
    if (bodies.empty() || !cam) return;
    Vec3 f = cam->forward(), r = cam->right();
    // Flattening both directions before normalising keeps the spacing in metres along the ground,
    // whatever the camera's pitch.
    f.y = r.y = 0;
    f = f.normalized();
    r = r.normalized();
    // Rows of four, 10 m apart sideways and 9 m in depth. Copy 5 is in row 1, column 1: 35 + 9 =
    // 44 m ahead and 5 m to the left. A level that already has 20 animals gets none.
    for (int i = 0; animals < kAnimals; ++i, ++animals) {
      Object& original = *bodies[static_cast<size_t>(i) % bodies.size()];
      Vec3 at = cam->position() + f * (35.0f + 9.0f * static_cast<float>(i / 4)) + r * (static_cast<float>(i % 4) - 1.5f) * 10.0f;
      // Only x and z of the computed point are used; the terrain supplies the height, so copies
      // stand on slopes too.
      Vec3 ground = terrain::on_ground({at.x, at.z});
      e.active_scene()->instantiate(original, ground, Quat::euler(0, static_cast<float>(i) * 47.0f, 0), original.parent());
    }
  }
};

Game& game() {
  static Game g;
  return g;
}

void BM_GameplayFrame(benchmark::State& state) {
  Game& g = game();
  if (!g.renderer) {
    state.SkipWithError(("no offscreen GL here: " + g.error).c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  double total = 0, build = 0, draw = 0;
  int meshes = 0, triangles = 0, draw_calls = 0, cameras = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    Clock::time_point t1, t2, t3;
    // Drawing happens inside the engine's frame, so its share is timed here and later subtracted
    // from the total to leave the logic. If the callback did not run, the three stamps would stay
    // equal and add nothing.
    g.e.frame(1.0f / 60, [&] {
      t1 = Clock::now();
      g.view->build(g.e, kW, kH, g.list);
      t2 = Clock::now();
      g.renderer->render(g.list, kW, kH);
      g.renderer->finish();
      t3 = Clock::now();
    });
    auto t4 = Clock::now();
    total += std::chrono::duration<double>(t4 - t0).count();
    build += std::chrono::duration<double>(t2 - t1).count();
    draw += std::chrono::duration<double>(t3 - t2).count();
    // Overwritten on each pass, so these counters describe the last frame and are not averages.
    meshes = static_cast<int>(g.list.meshes.size());
    triangles = g.renderer->stats().triangles;
    draw_calls = g.renderer->stats().draw_calls;
    cameras = static_cast<int>(g.list.cameras.size());
  }
  const double n = static_cast<double>(state.iterations());
  // Taken from the summed frame times: 100 frames in 2 s give 50 fps, or 0.83 of the target.
  const double fps = total > 0 ? n / total : 0;
  state.counters["fps"] = fps;
  state.counters["vs_target"] = fps / kTargetFps;
  state.counters["logic_ms"] = (total - build - draw) / n * 1000;
  state.counters["scene_view_ms"] = build / n * 1000;
  state.counters["gl_ms"] = draw / n * 1000;
  state.counters["animals"] = g.animals;
  state.counters["meshes"] = meshes;
  state.counters["triangles"] = triangles;
  state.counters["draw_calls"] = draw_calls;
  state.counters["cameras"] = cameras;
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace tl
