// Building every animal kind's skinned mesh (both levels of detail) and every rifle's
// parts from their descriptions, on one core, as the first run of the game does.
// Target: at most 1 s for all of them. Prints the total and its ratio to the target.
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/animals/AnimalModel.h"
#include "content/shooting/RifleTable.h"
#include "content/shooting/ShootingParts.h"

namespace {

constexpr double kTargetMs = 1000;

void BM_BuildAllAnimalsAndRifles(benchmark::State& state) {
  size_t triangles = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    triangles = 0;
    for (int k = 0; k < kAnimalKindCount; ++k) {
      auto m = build_animal_mesh(static_cast<AnimalKind>(k));
      triangles += m->triangle_count() + m->far_detail->triangle_count();
    }
    for (int r = 0; r < tl::rifle_count(); ++r) {
      auto a = tl::shooting_parts::rifle_art(r);
      triangles += a.body->triangle_count() + a.scope->triangle_count();
    }
    benchmark::DoNotOptimize(triangles);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double ms = seconds / static_cast<double>(state.iterations()) * 1000;
  state.counters["kinds"] = static_cast<double>(animal_kind_count());
  state.counters["rifles"] = tl::rifle_count();
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["ms"] = ms;
  state.counters["vs_target"] = ms / kTargetMs;
}
BENCHMARK(BM_BuildAllAnimalsAndRifles)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
