// What the sight costs to draw: the hunting frame (hip), the scoped frame and the kill
// camera's frame at 1280x720 on the offscreen context with the machine's own (software)
// GL, each drawn with the hunt's interface and without it. overlay_ms is the difference:
// the price of the HUD, the scope picture and their backings. Target: at most 1 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench/common/OffscreenGame.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Window.h"
#include "shooting/Gun.h"
#include "shooting/follow.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

constexpr int kW = 1280, kH = 720;
constexpr double kOverlayTargetMs = 1.0;

enum class Sight { Hunting, Scoped, KillCamera };

struct Hunt : OffscreenGame {
  DrawList list;
  Sight at = Sight::Hunting;
  bool ready = false;

  Hunt() {
    dev.set_memory_mb_override(3000);
    dev.set_reachability_override(Reachability::NotReachable);
    if (!start_offscreen(kW, kH)) return;
    Global_Scripts::reset_for_new_run();
    Global_Scripts::CurrLevelIndex = 0;  // the moose: one kill, so the first shot is followed
    e.open_scene("Game_Play");
    for (int i = 0; i < 60 * 120; ++i) {
      e.frame(1.0f / 60);
      Object* b = e.find("ClaimBtn");
      if (b && b->active_in_hierarchy() && b->get<Button>()) {
        b->get<Button>()->click();
        break;
      }
    }
    frames(60);
    Object* heart = e.find("Zone_Heart");
    ready = heart && shooting_controls::aim_at(e, heart->position());
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  // The hunt moves on to `s` (never back).
  bool reach(Sight s) {
    if (!ready || s < at) return ready && s == at;
    if (at == Sight::Hunting && s == Sight::Scoped) {
      ready = shooting_controls::zoom(e);
      frames(90);
      at = Sight::Scoped;
    }
    if (ready && at != Sight::KillCamera && s == Sight::KillCamera) {
      // From the hip, back on the heart (the scope's sway moved the sight), so the shot is followed.
      if (at == Sight::Scoped) shooting_controls::zoom(e);
      frames(30);
      if (Object* heart = e.find("Zone_Heart")) shooting_controls::aim_at(e, heart->position());
      frames(2);
      std::string why;
      if (!follow::followChk) error = "the sight is not on the target; ";
      ready = shooting_controls::fire(e, &why);
      if (!ready) error = "fire: " + why;
      // A few frames into the watched flight: the player's sight camera is off.
      Object* sight = e.find("FPSCamera");
      Camera* cam = sight ? sight->get<Camera>() : nullptr;
      int watched = 0;
      for (int i = 0; i < 2000 && ready && watched < 5; ++i) {
        frames(1);
        if (!Gun::instance || !Gun::instance->bullet) {
          ready = false;
          error += "the bullet was gone after " + std::to_string(i) + " frames";
        } else if (cam && !cam->enabled()) {
          ++watched;
        }
      }
      at = Sight::KillCamera;
    }
    return ready;
  }
  double draw_ms(bool with_hud, int n) {
    Object* ui = e.find_any("Canvas/GamePlayUI");
    bool was = ui && ui->active_self();
    if (ui) ui->set_active(with_hud && was);
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      view->build(e, kW, kH, list);
      renderer->render(list, kW, kH);
      renderer->finish();
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
    if (ui) ui->set_active(was);
    return ms;
  }
};

Hunt& hunt() {
  static Hunt h;
  return h;
}

void run(benchmark::State& state, Sight s) {
  Hunt& h = hunt();
  if (!h.renderer) {
    state.SkipWithError(("no offscreen GL here: " + h.error).c_str());
    return;
  }
  if (!h.reach(s)) {
    state.SkipWithError(("the hunt did not reach this sight: " + h.error).c_str());
    return;
  }
  double with = 0, without = 0;
  int rounds = 0;
  for (auto _ : state) {
    with += h.draw_ms(true, 1);
    without += h.draw_ms(false, 1);
    ++rounds;
  }
  with /= rounds;
  without /= rounds;
  state.counters["frame_ms"] = with;
  state.counters["bare_frame_ms"] = without;
  state.counters["overlay_ms"] = with - without;
  state.counters["overlay_vs_target"] = (with - without) / kOverlayTargetMs;
}

void BM_SightHunting(benchmark::State& state) { run(state, Sight::Hunting); }
void BM_SightScoped(benchmark::State& state) { run(state, Sight::Scoped); }
void BM_SightKillCamera(benchmark::State& state) { run(state, Sight::KillCamera); }
BENCHMARK(BM_SightHunting)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SightScoped)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SightKillCamera)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace tl
