// Mixing 32 positioned sources for one 10 ms block of stereo at 44.1 kHz, as the sound
// card's thread asks for it. Target: at most 0.5 ms on one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "render/Audio.h"
#include "render/SynthClips.h"

namespace tl {
namespace {

constexpr double kTargetMs = 0.5;
constexpr int kBlock = kClipRate / 100;

void BM_Mix32PositionedSources(benchmark::State& state) {
  Mixer m;
  if (!m.ok()) {
    state.SkipWithError(m.problem().c_str());
    return;
  }
  // The game's own sounds, looping, scattered around the listener at 5 to 160 m.
  const char* clips[] = {"call_deep", "call_high", "step_grass", "step_snow", "bird", "growl", "bark", "snow_wind"};
  int owners[32];
  for (int i = 0; i < 32; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / 32, d = 5.0f + 5.0f * static_cast<float>(i);
    m.set_position(&owners[i], Vec3{d * std::cos(a), 1, d * std::sin(a)}, 10);
    m.play(&owners[i], synth_clip(clips[i % 8]), 1, true, 0.9f + 0.01f * static_cast<float>(i));
  }
  m.set_listener({0, 1.7f, 0}, {0.3f, 0, 1}, Vec3::up());
  std::vector<float> out(static_cast<size_t>(kBlock) * 2);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    m.mix(out.data(), kBlock, 2);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["block_ms"] = ms;
  state.counters["vs_target"] = ms / kTargetMs;
  state.counters["voices"] = static_cast<double>(m.voice_count());
}
BENCHMARK(BM_Mix32PositionedSources)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl

// What the sound costs the game's frame: placing the listener and every sounding source of a
// loaded hunt, once a frame.
#include "platform/core/ContentRegistry.h"
#include "platform/core/Ui.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/MixerAudioSink.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

void BM_SinkSyncInAHunt(benchmark::State& state) {
  Engine e;
  auto store = Store::in_memory();
  Device dev;
  dev.set_memory_mb_override(3000);
  dev.set_reachability_override(Reachability::NotReachable);
  ContentRegistry::install_headless(e, *store, dev);
  Global_Scripts::reset_for_new_run();
  Mixer mixer;
  MixerAudioSink sink(mixer);
  e.audio_sink = &sink;
  e.open_scene("Game_Play");
  for (int i = 0; i < 3000 && !e.find_any("Canvas/ObjectivePanel/ClaimBtn"); ++i) e.frame(1.0f / 60);
  if (Object* claim = e.find_any("Canvas/ObjectivePanel/ClaimBtn"))
    if (auto* b = claim->get<Button>()) b->click();
  for (int i = 0; i < 600; ++i) e.frame(1.0f / 60);  // ten seconds: animals call and walk
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    sink.sync(e);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["sync_ms"] = total / static_cast<double>(state.iterations());
  state.counters["voices"] = static_cast<double>(mixer.voice_count());
  e.audio_sink = nullptr;
}
BENCHMARK(BM_SinkSyncInAHunt)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tl
