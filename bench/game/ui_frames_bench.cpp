// The interface's own share of a frame: the UI of the main menu (daily rewards open), the
// briefing, the hunting HUD and the scope, as the game builds them at 1280x720, drawn alone
// over a cleared frame on the machine's (software) GL. Each is drawn as planned (regions
// composed, hidden draws left out, opaque quads unblended) and command by command in order,
// in the same run; counters give the pixels each way covers and the draw calls.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/common/OffscreenGame.h"
#include "platform/shooting/ScriptControls.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720;

struct Frames : OffscreenGame {
  std::map<std::string, std::vector<UiCommand>> ui;  // by frame

  Frames() {
    dev.set_memory_mb_override(3000);
    if (!start_offscreen(kW, kH)) return;
    Global_Scripts::reset_for_new_run();
    e.open_scene("MainMenu");
    run(120);
    keep("main menu");
    e.open_scene("Game_Play");
    for (int i = 0; i < 60 * 120 && !live("ClaimBtn"); ++i) run(1);
    run(20);
    keep("briefing");
    if (Object* b = live("ClaimBtn"); b && b->get<Button>()) b->get<Button>()->click();
    run(60);
    keep("gameplay");
    if (shooting_controls::zoom(e)) {
      run(30);
      keep("scoped");
    }
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  Object* live(const char* name) {
    Object* o = e.find(name);
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  void keep(const std::string& name) {
    DrawList list;
    view->build(e, kW, kH, list);
    ui[name] = list.ui;
  }
};

Frames& frames() {
  static Frames f;
  return f;
}

void draw(benchmark::State& state, const std::string& name, bool planned) {
  Frames& f = frames();
  if (!f.renderer) return state.SkipWithError(("no offscreen GL here: " + f.error).c_str());
  auto it = f.ui.find(name);
  if (it == f.ui.end()) return state.SkipWithError(("the " + name + " frame never showed").c_str());
  DrawList list;
  list.ui = it->second;
  f.renderer->set_ui_plan(UiPlanOptions{planned});
  f.renderer->render(list, kW, kH);  // glyphs and pictures uploaded before timing
  f.renderer->finish();
  for (auto _ : state) {
    f.renderer->render(list, kW, kH);
    f.renderer->finish();
  }
  const UiPlanStats& s = f.renderer->ui_stats();
  state.counters["pixels_of_commands"] = s.pixels_in;
  state.counters["pixels_drawn"] = s.pixels_out;
  state.counters["screens_drawn"] = s.pixels_out / (kW * kH);
  state.counters["quads"] = s.quads;
  state.counters["draw_calls"] = f.renderer->stats().draw_calls;
  f.renderer->set_ui_plan({});
}

// A cleared and read-back frame with no interface: what the others cost beyond.
void BM_NoInterface(benchmark::State& state) {
  Frames& f = frames();
  if (!f.renderer) return state.SkipWithError(("no offscreen GL here: " + f.error).c_str());
  DrawList empty;
  for (auto _ : state) {
    f.renderer->render(empty, kW, kH);
    f.renderer->finish();
  }
}
BENCHMARK(BM_NoInterface)->Unit(benchmark::kMillisecond)->UseRealTime();

#define TL_UI_FRAME(fn, name)                                                       \
  void BM_Ui##fn##Planned(benchmark::State& s) { draw(s, name, true); }             \
  void BM_Ui##fn##CommandByCommand(benchmark::State& s) { draw(s, name, false); }   \
  BENCHMARK(BM_Ui##fn##Planned)->Unit(benchmark::kMillisecond)->UseRealTime();      \
  BENCHMARK(BM_Ui##fn##CommandByCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
TL_UI_FRAME(MainMenu, "main menu")
TL_UI_FRAME(Briefing, "briefing")
TL_UI_FRAME(Gameplay, "gameplay")
TL_UI_FRAME(Scoped, "scoped")
#undef TL_UI_FRAME

}  // namespace
}  // namespace tl
