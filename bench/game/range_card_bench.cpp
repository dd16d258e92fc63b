// Building the range cards of all ten rifles: each rifle's falling bullet template fired
// once on the flat range, its path recorded and read at 50 to 300 m. Target: at most
// 200 ms for the ten.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/common/LinePerRun.h"
#include "content/tables/RifleRangeCards.h"
#include "content/shooting/RifleTable.h"

namespace {

constexpr double kTargetMs = 200;

void BM_TenRangeCards(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<shot::RangeCard> cards = rifle_range_cards();
    if (cards.size() != 10 || !cards.back().complete) state.SkipWithError("the cards were not all measured");
    benchmark::DoNotOptimize(cards.data());
  }
}
BENCHMARK(BM_TenRangeCards)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tl::LinePerRun reporter([](double ms) {
    std::printf("range cards: %.2f ms for %d rifles, %.3f of the 200 ms target\n", ms, tl::rifle_count(), ms / kTargetMs);
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
