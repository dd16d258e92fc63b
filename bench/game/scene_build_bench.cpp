// Building and activating each scene of the game (its skeleton: objects, components and
// their creation steps; the addressed pieces arrive later). Target for the largest: <= 50 ms.
#include <benchmark/benchmark.h>

#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "state/Global_Scripts.h"

namespace {

void BM_OpenScene(benchmark::State& state, std::string name) {
  auto store = tl::Store::in_memory();
  tl::Device device;
  device.set_memory_mb_override(4000);
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<tl::Engine>();
    e->echo_log = false;
    e->store = store.get();
    e->device = &device;
    tl::ContentRegistry::install(*e);
    Global_Scripts::reset_for_new_run();
    state.ResumeTiming();
    e->open_scene(name);
    benchmark::DoNotOptimize(e->active_scene());
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Scenes register from static initialisers, so the list is complete only now.
  for (auto& s : tl::ContentRegistry::scenes())
    benchmark::RegisterBenchmark(("BM_OpenScene/" + s.name).c_str(), BM_OpenScene, s.name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
