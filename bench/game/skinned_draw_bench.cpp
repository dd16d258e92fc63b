// Twenty animals drawn at 1280x720 on the machine's own (software) GL, 35 to 70 m in front
// of an unzoomed 60 degree lens as in the gameplay scene: the smooth skinned models against
// the box-per-bone models the game drew before (a box on each bone, one draw each, as the
// old builder made them). Both run in one process, frame for frame in turn, so a busy
// machine slows them alike. Target: the skinned animals cost at most 1 ms more a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/common/OffscreenGame.h"
#include "content/animals/AnimalModel.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Window.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720, kAnimals = 20;
constexpr double kTargetExtraMs = 1.0;

struct Range : OffscreenGame {
  std::vector<Object*> skinned, boxes;

  Range() {
    if (!start_offscreen(kW, kH)) return;
    e.register_scene("Range", 92, [](Scene&) {});
    e.open_scene("Range");
    Scene& s = *e.active_scene();
    s.create("Sun").add<Light>();
    Object& cam = s.create("Eye");
    cam.set_position({0, 1.7f, 0});
    cam.add<Camera>().field_of_view = 60;
    const AnimalKind kinds[] = {AnimalKind::Moose, AnimalKind::Deer, AnimalKind::Bear, AnimalKind::Wolf, AnimalKind::Bull};
    for (int i = 0; i < kAnimals; ++i) {
      Vec3 at{(static_cast<float>(i % 4) - 1.5f) * 10.0f, 0, 35.0f + 9.0f * static_cast<float>(i / 4)};
      AnimalKind k = kinds[i % 5];
      Object& a = s.create("Skinned");
      build_animal_bones(s, a, k);
      a.set_position(at);
      a.set_rotation(Quat::euler(0, static_cast<float>(i) * 47.0f, 0));
      skinned.push_back(&a);
      Object& b = s.create("Boxes");
      build_boxes(s, b, k);
      b.set_position(at);
      b.set_rotation(Quat::euler(0, static_cast<float>(i) * 47.0f, 0));
      boxes.push_back(&b);
    }
  }

  // The old look: the same bones, a box of the bone's part on each.
  static void build_boxes(Scene& s, Object& root, AnimalKind kind) {
    const AnimalShape& a = animal_shape(kind);
    static auto material = make_material("Box", Color::white());
    std::vector<Object*> made;
    for (const AnimalBoneRest& b : animal_skeleton(kind)) {
      Object& o = s.create(b.name, b.parent < 0 ? &root : made[static_cast<size_t>(b.parent)]);
      o.local_position = b.position;
      o.local_rotation = b.rotation;
      made.push_back(&o);
      float len = b.name.find("Leg") != std::string::npos || b.name.find("Shin") != std::string::npos ? a.hip_height * 0.5f : a.body_length * 0.33f;
      auto& r = o.add<MeshRenderer>();
      r.mesh = std::make_shared<MeshData>(meshgen::box({a.body_width * 0.5f, a.body_height * 0.5f, len}, a.coat));
      r.set_material(material);
    }
  }

  double frame_ms(bool show_skinned) {
    for (Object* o : skinned) o->set_active(show_skinned);
    for (Object* o : boxes) o->set_active(!show_skinned);
    DrawList list;
    auto t0 = std::chrono::steady_clock::now();
    view->build(e, kW, kH, list);
    renderer->render(list, kW, kH);
    renderer->finish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

void BM_TwentyAnimalsSkinnedAgainstBoxes(benchmark::State& state) {
  static Range r;
  if (!r.renderer) {
    state.SkipWithError(("no offscreen GL here: " + r.error).c_str());
    return;
  }
  r.frame_ms(true);
  r.frame_ms(false);
  double skinned = 0, boxes = 0;
  int triangles_skinned = 0, triangles_boxes = 0;
  for (auto _ : state) {
    skinned += r.frame_ms(true);
    triangles_skinned = r.renderer->stats().triangles;
    boxes += r.frame_ms(false);
    triangles_boxes = r.renderer->stats().triangles;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["skinned_ms"] = skinned / n;
  state.counters["boxes_ms"] = boxes / n;
  state.counters["extra_ms"] = (skinned - boxes) / n;
  state.counters["vs_target"] = (skinned - boxes) / n / kTargetExtraMs;
  state.counters["tris_skinned"] = triangles_skinned;
  state.counters["tris_boxes"] = triangles_boxes;
}
BENCHMARK(BM_TwentyAnimalsSkinnedAgainstBoxes)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace tl

BENCHMARK_MAIN();
