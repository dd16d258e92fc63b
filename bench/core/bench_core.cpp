// Frame-loop overhead: 10,000 behaviours that do nothing per frame, against a plain loop of
// 10,000 virtual calls in the same run. Target: ratio <= 3.
//
// Both sides do the same work per element: one virtual call that bumps a counter. The plain
// loop lives in plain_loop.cpp, out of sight of PlainIdle; written here, beside the only
// class derived from Plain, the compiler resolves the call and inlines the increment, and
// the "virtual" baseline becomes a loop of additions.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/core/plain_loop.h"
#include "platform/core/Engine.h"

namespace {

class Idle : public tl::Behaviour {
  TL_COMPONENT(Idle, tl::Behaviour)
 public:
  int n = 0;
  void on_frame() override { benchmark::DoNotOptimize(++n); }
};
TL_DESCRIBE(Idle) {}

struct PlainIdle : tl_bench::Plain {
  int n = 0;
  void tick() override { benchmark::DoNotOptimize(++n); }
};

constexpr int kCount = 10000;

void BM_PlainVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<tl_bench::Plain>> v;
  for (int i = 0; i < kCount; ++i) v.push_back(std::make_unique<PlainIdle>());
  for (auto _ : state) tl_bench::tick_all(v);
  state.counters["per_frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

void BM_FrameLoop10kBehaviours(benchmark::State& state) {
  tl::Engine e;
  e.echo_log = false;
  e.register_scene("Bench", 0, [](tl::Scene& s) {
    for (int i = 0; i < kCount; ++i) s.create("o").add<Idle>();
  });
  e.open_scene("Bench");
  // A frame with no physics step: the per-frame dispatch is what is measured.
  e.time().fixed_delta_time = 1000;
  e.frame(1.0f / 60);
  for (auto _ : state) e.frame(1.0f / 60);
  state.counters["per_frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop10kBehaviours)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Run both and report the ratio the target is set on.
  struct Collect : benchmark::ConsoleReporter {
    double plain = 0, loop = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
      for (auto& r : runs) {
        double t = r.GetAdjustedRealTime();
        if (r.benchmark_name().find("Plain") != std::string::npos) plain = t;
        if (r.benchmark_name().find("FrameLoop") != std::string::npos) loop = t;
      }
      ConsoleReporter::ReportRuns(runs);
    }
  } rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  if (rep.plain > 0 && rep.loop > 0)
    std::printf("frame loop / plain virtual loop = %.2f (target <= 3)\n", rep.loop / rep.plain);
  return 0;
}

namespace {
// What a frame costs with nothing in it: the loop's fixed work.
void BM_EmptyFrame(benchmark::State& state) {
  tl::Engine e;
  e.echo_log = false;
  e.register_scene("Empty", 0, [](tl::Scene&) {});
  e.open_scene("Empty");
  e.time().fixed_delta_time = 1000;
  for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
