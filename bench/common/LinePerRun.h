#pragma once
// Google Benchmark's console table, then a line of our own for each run, written from the
// run's time (in the benchmark's unit): a figure beside its target.
#include <benchmark/benchmark.h>

#include <functional>
#include <utility>
#include <vector>

namespace tl {

class LinePerRun : public benchmark::ConsoleReporter {
 public:
  explicit LinePerRun(std::function<void(double time)> line) : line_(std::move(line)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) line_(r.GetAdjustedRealTime());
  }

 private:
  std::function<void(double)> line_;
};

}  // namespace tl
