// Frames per second of a hunting scene at 1280x720 on the offscreen context:
// 400 m terrain (~100k triangles), 200 trees, 20 animals, fog and sky. Target: 60 fps.
// The terrain is cut into 8 x 8 tiles with two coarser levels for the distance, as the game
// builds it; BM_HuntingFrameOneTerrainMesh draws the same ground as one full-detail mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/GlRenderer.h"
#include "render/Window.h"

namespace tl {
namespace {

// The black bars and scope square of the thermal scene are laid out in pixels for this size, so
// changing it means changing those rectangles too.
constexpr int kW = 1280, kH = 720;
constexpr double kTargetFps = 60;

// Both the ground meshes and the placing of camera, trees and animals call this, so everything
// stands on the surface drawn. The three waves add up to at most 6 + 2.5 + 0.6 = 9.1 m above or
// below zero.
float terrain_height(float x, float z) {
  return 6 * std::sin(x * 0.021f) * std::cos(z * 0.017f) + 2.5f * std::sin(x * 0.07f + z * 0.05f) + 0.6f * std::sin(z * 0.31f);
}

// Holds the one scene that the benchmarks share. The renderer is declared after the window so that
// it is destroyed first, while the window is still there.
struct Bench {
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  DrawList list;
  std::vector<std::shared_ptr<MeshData>> tiles, tiles_half, tiles_quarter;
  std::shared_ptr<MeshData> terrain, tree, animal;
  std::string error;

  Bench() {
    // Must be set before the window opens, since SDL picks its video driver when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.offscreen = true;
    o.width = kW;
    o.height = kH;
    window = Window::open(o, &error);
    if (window) renderer = GlRenderer::create(&error);
    // Leaves the tile lists and the camera list empty, so a caller has to check the renderer
    // before it indexes either.
    if (!renderer) return;

    // 224 x 224 cells: 100,352 triangles.
    auto ground = [](Vec3, Vec3 n) { return n.y > 0.97f ? Color{0.38f, 0.6f, 0.3f, 1} : Color{0.45f, 0.5f, 0.35f, 1}; };
    terrain = std::make_shared<MeshData>(meshgen::grid(400, 400, 224, 224, terrain_height, ground, 4));
    for (auto& t : meshgen::grid_tiles(400, 400, 224, 224, 8, 8, terrain_height, ground, 4, 0.5f))
      tiles.push_back(std::make_shared<MeshData>(std::move(t)));
    // Coarser copies of each tile for the distance.
    for (int lod : {2, 4})
      for (auto& t : meshgen::grid_tiles(400, 400, 224 / lod, 224 / lod, 8, 8, terrain_height, ground, 4, 0.5f))
        (lod == 2 ? tiles_half : tiles_quarter).push_back(std::make_shared<MeshData>(std::move(t)));
    tree = std::make_shared<MeshData>(meshgen::merge(std::vector<MeshData>{
        meshgen::placed(meshgen::cylinder(0.25f, 2, 6, {0.4f, 0.26f, 0.12f, 1}), {0, 1, 0}),
        meshgen::placed(meshgen::cone(1.6f, 3, 7, {0.14f, 0.38f, 0.2f, 1}), {0, 3, 0}),
        meshgen::placed(meshgen::cone(1.1f, 2.4f, 7, {0.16f, 0.42f, 0.22f, 1}), {0, 4.6f, 0})}));
    // The quarter turn about x lays the capsule along z, in line with the head at z 0.9 and the
    // leg pairs at z 0.5 and -0.5.
    animal = std::make_shared<MeshData>(meshgen::merge(std::vector<MeshData>{
        meshgen::placed(meshgen::capsule(0.35f, 1.6f, 8, 3, {0.55f, 0.38f, 0.22f, 1}), {0, 1.1f, 0}, Quat::euler(90, 0, 0)),
        meshgen::placed(meshgen::sphere(0.25f, 8, 6, {0.5f, 0.35f, 0.2f, 1}), {0, 1.5f, 0.9f}),
        meshgen::placed(meshgen::cylinder(0.07f, 0.8f, 6, {0.4f, 0.28f, 0.16f, 1}), {0.2f, 0.4f, 0.5f}),
        meshgen::placed(meshgen::cylinder(0.07f, 0.8f, 6, {0.4f, 0.28f, 0.16f, 1}), {-0.2f, 0.4f, 0.5f}),
        meshgen::placed(meshgen::cylinder(0.07f, 0.8f, 6, {0.4f, 0.28f, 0.16f, 1}), {0.2f, 0.4f, -0.5f}),
        meshgen::placed(meshgen::cylinder(0.07f, 0.8f, 6, {0.4f, 0.28f, 0.16f, 1}), {-0.2f, 0.4f, -0.5f})}));

    // At x 0, z -150 the ground lies at about -2.7, which puts the eye near y -1.0.
    Vec3 eye{0, terrain_height(0, -150) + 1.7f, -150};
    CameraView cam;
    cam.position = eye;
    cam.rotation = Quat::euler(8, 0, 0);
    cam.fov = 60;
    cam.far_clip = 600;
    list.cameras.push_back(cam);
    for (size_t i = 0; i < tiles.size(); ++i) {
      MeshInstance m{tiles[i], Mat4{}, {}};
      m.material.texture = renderer->texture("grass");
      // The three lists are filled with the same 8 x 8 split, so index i must mean the same patch
      // of ground in each. Along a tile's side there are 28, 14 and 7 cells.
      m.lods = {{tiles_half[i], 50}, {tiles_quarter[i], 120}};
      list.meshes.push_back(m);
    }
    // A fixed seed gives the same scene on every run, which keeps the figures comparable.
    uint32_t seed = 7;
    auto rnd = [&seed]() {
      // Unsigned arithmetic wraps at 32 bits. Dropping the low 8 bits leaves 24, which a float
      // holds exactly, so the result is at least 0 and below 1. The first call gives about 0.239,
      // putting the first tree at x = -94.
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
    };
    // Trees scattered over the ground in front of the hunter, animals among them.
    for (int i = 0; i < 200; ++i) {
      float x = (rnd() - 0.5f) * 360, z = -120 + rnd() * 300;
      float s = 0.8f + rnd() * 0.6f;
      list.meshes.push_back({tree, Mat4::trs({x, terrain_height(x, z), z}, Quat::euler(0, rnd() * 360, 0), {s, s, s}), {}});
    }
    for (int i = 0; i < 20; ++i) {
      // Animals stand 50 to 170 m beyond the eye in z and at most 60 m to either side.
      float x = (rnd() - 0.5f) * 120, z = -100 + rnd() * 120;
      MeshInstance a{animal, Mat4::trs({x, terrain_height(x, z), z}, Quat::euler(0, rnd() * 360, 0), Vec3::one()), {}};
      a.material.emissive = true;
      list.meshes.push_back(a);
    }
    list.fog = {FogMode::Linear, {0.72f, 0.78f, 0.84f, 1}, 0.01f, 60, 450};
    list.sky.clouds = 0.5f;
    list.sky.rotation = 30;
  }
};

// Built on the first call and then shared, so a benchmark that wants another scene changes its own
// copy of the list.
Bench& bench() {
  static Bench b;
  return b;
}

void run(benchmark::State& state, const DrawList& list) {
  Bench& b = bench();
  if (!b.renderer) {
    state.SkipWithError(("no GL context: " + b.error).c_str());
    return;
  }
  b.renderer->render(list, kW, kH);  // uploads and warms the driver
  // Waits for the uploads to complete, so their cost does not leak into the first timed frame.
  b.renderer->finish();
  for (auto _ : state) {
    b.renderer->render(list, kW, kH);
    // GL may only queue the drawing; without this wait the loop would time the submission instead
    // of the finished frame.
    b.renderer->finish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // A rate like the one above: 30 frames a second shows as 0.5, and 1 or more meets the target.
  state.counters["fps_vs_60"] = benchmark::Counter(static_cast<double>(state.iterations()) / kTargetFps, benchmark::Counter::kIsRate);
  state.counters["triangles"] = b.renderer->stats().triangles;
  state.counters["draws"] = b.renderer->stats().draw_calls;
}

void BM_HuntingFrame(benchmark::State& state) { run(state, bench().list); }
BENCHMARK(BM_HuntingFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HuntingFrameOneTerrainMesh(benchmark::State& state) {
  Bench& b = bench();
  // Lets run() report the missing context; going on would read tiles[0] from an empty vector.
  if (!b.renderer) return run(state, b.list);
  DrawList l = b.list;
  // Tiles are recognised by their vertex count alone. This works only while all of them share the
  // first tile's count and no tree or animal has it.
  std::erase_if(l.meshes, [&](const MeshInstance& m) { return m.mesh->positions.size() == b.tiles[0]->positions.size(); });
  // No coarser levels are attached, so the whole ground is drawn in full detail at every distance.
  l.meshes.push_back({b.terrain, Mat4{}, {}});
  l.meshes.back().material.texture = b.renderer->texture("grass");
  run(state, l);
}
BENCHMARK(BM_HuntingFrameOneTerrainMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through the scope: thermal look, a narrow field of view and the scope overlay.
void BM_HuntingFrameThermalScope(benchmark::State& state) {
  Bench& b = bench();
  if (!b.renderer) return run(state, b.list);
  DrawList l = b.list;
  l.cameras[0].fov = 12;
  l.cameras[0].effects.thermal = true;
  // A 720-pixel square centred in the width: (1280 - 720) / 2 = 280, which is also the width of
  // each black bar beside it.
  l.quad({280, 0, 720, 720}, Color::white(), b.renderer->texture("scope"));
  l.quad({0, 0, 280, 720}, Color::black());
  l.quad({1000, 0, 280, 720}, Color::black());
  l.text({20, 20, 400, 40}, "<size=35>42%</size> zoom", 20);
  run(state, l);
}
BENCHMARK(BM_HuntingFrameThermalScope)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
