// Store speed: a committed write must stay well inside a frame, a read must be
// as cheap as a hash lookup. Each figure is a median over single operations
// (reads over batches, since one read is shorter than the clock's resolution).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The targets only feed the reported ratios; a slow run is shown, not failed.
constexpr double kWriteTargetUs = 100.0;
constexpr double kReadTargetUs = 1.0;
// Like a scene load every couple of thousand writes.
constexpr int kWritesBetweenCheckpoints = 2000;

// Gives each benchmark a new store in a directory of its own, so no run sees the keys or the file
// size left by another.
class TempStore {
 public:
  TempStore() {
    // Must be a writable array, because mkdtemp replaces the six X characters in place.
    char name[] = "/tmp/tl-bench-store-XXXXXX";
    dir_ = mkdtemp(name);
    store_ = tl::Store::open(dir_, &message_);
  }
  ~TempStore() {
    // The store has to close its files before their directory is deleted. With the error code, a
    // failed removal leaves the directory behind instead of throwing from a destructor.
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  tl::Store& store() { return *store_; }
  const std::string& message() const { return message_; }

 private:
  fs::path dir_;
  std::string message_;
  std::unique_ptr<tl::Store> store_;
};

// Reorders the caller's samples, so they lose their time order. The index is rounded down: for
// 20000 samples the median is element 9999 and p99 element 19799 in sorted order. nth_element
// finds it without a full sort.
double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

void report(benchmark::State& state, std::vector<double>& us, double target_us) {
  const double median = percentile(us, 0.5);
  const double p99 = percentile(us, 0.99);
  const double max = *std::max_element(us.begin(), us.end());
  state.counters["median_us"] = median;
  state.counters["p99_us"] = p99;
  state.counters["max_us"] = max;
  state.counters["target_us"] = target_us;
  // At or below 1 meets the target: a median of 40 us against 100 us gives 0.4.
  state.counters["median_to_target"] = median / target_us;
}

// The write and read loops step through these in turn, so no single key takes all the traffic.
const std::string_view kHotKeys[] = {tl::player_state::kCoins,       tl::player_state::kLevelScore,
                                     tl::player_state::kUnlocked,    tl::player_state::kSelectedGun,
                                     tl::player_state::kPressed,     tl::player_state::kRewardType,
                                     tl::player_state::kLastReward,  tl::player_state::kDebugTime};

void BM_StoreCommittedWrite(benchmark::State& state) {
  TempStore temp;
  // A store held only in memory would give quick figures that say nothing about committing to
  // disk.
  if (!temp.store().persistent()) {
    state.SkipWithError(("store is not on disk: " + temp.message()).c_str());
    return;
  }
  std::vector<double> us;
  // Room for every sample up front keeps the vector from reallocating between timed writes.
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Each key receives a value different from its last one, so every call is a real change.
    temp.store().set_int(kHotKeys[i % std::size(kHotKeys)], i);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    // The count goes up first, so the checkpoint falls after writes 2000, 4000 and so on. It runs
    // after the sample is taken and with the benchmark's timer paused, so neither figure includes
    // it.
    if (++i % kWritesBetweenCheckpoints == 0) {
      state.PauseTiming();
      temp.store().checkpoint_passive();
      state.ResumeTiming();
    }
  }
  // Writes still waiting would mean that the samples timed queueing and not committing, so the
  // result is marked as invalid.
  if (temp.store().pending_writes() != 0) state.SkipWithError("writes did not reach the file");
  report(state, us, kWriteTargetUs);
}
BENCHMARK(BM_StoreCommittedWrite)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A purchase (coins and ownership in one transaction) against one committed
// write, timed alternately on the same file so both see the same disk.
void BM_StorePurchaseTransaction(benchmark::State& state) {
  constexpr double kTargetRatio = 2.0;
  TempStore temp;
  tl::Store& store = temp.store();
  if (!store.persistent()) {
    state.SkipWithError(("store is not on disk: " + temp.message()).c_str());
    return;
  }
  // The store alone knows no content: give it the shipped game's ten rifles to sell.
  tl::player_state::set_content_counts(20, 10);
  std::vector<double> purchase_us, write_us;
  int i = 0;
  for (auto _ : state) {
    // The paused part refills the coins, so the price of 500 can always be paid, and times the
    // plain write for comparison. That write has its own clock, which the pause does not affect.
    state.PauseTiming();
    store.set_int(tl::player_state::kCoins, 1000000);
    const auto w0 = Clock::now();
    store.set_int(tl::player_state::kLevelScore, i);
    write_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - w0).count());
    state.ResumeTiming();
    const auto t0 = Clock::now();
    // Cycles through rifles 1 to 9 and never asks for 0. From the tenth round on the rifle has
    // been bought before, and the call must still succeed for the run to go on.
    const bool bought = tl::player_state::buy_rifle(store, 1 + i % 9, 500);
    purchase_us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (!bought) {
      state.SkipWithError("purchase refused");
      break;
    }
    if (++i % kWritesBetweenCheckpoints == 0) {
      state.PauseTiming();
      store.checkpoint_passive();
      state.ResumeTiming();
    }
  }
  if (store.pending_writes() != 0) state.SkipWithError("writes did not reach the file");
  const double purchase = percentile(purchase_us, 0.5);
  const double write = percentile(write_us, 0.5);
  state.counters["purchase_median_us"] = purchase;
  state.counters["write_median_us"] = write;
  state.counters["purchase_p99_us"] = percentile(purchase_us, 0.99);
  // For example, 60 us for a purchase and 40 us for a write give 1.5, which is 0.75 of the allowed
  // ratio.
  state.counters["ratio_to_write"] = purchase / write;
  state.counters["target_ratio"] = kTargetRatio;
  state.counters["ratio_to_target"] = purchase / write / kTargetRatio;
}
BENCHMARK(BM_StorePurchaseTransaction)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_StoreTextWrite(benchmark::State& state) {
  TempStore temp;
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(state.max_iterations));
  int i = 0;
  for (auto _ : state) {
    // Built before the clock starts. The changing part runs from 10 to 59, always two digits, so
    // the text changes while its length stays the same.
    const std::string text = "2026-12-23T10:00:" + std::to_string(10 + i % 50) + ".0000000+02:00";
    const auto t0 = Clock::now();
    temp.store().set_text(tl::player_state::kLastRewardTime, text);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    if (++i % kWritesBetweenCheckpoints == 0) {
      state.PauseTiming();
      temp.store().checkpoint_passive();
      state.ResumeTiming();
    }
  }
  report(state, us, kWriteTargetUs);
}
BENCHMARK(BM_StoreTextWrite)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// What a scene load pays to fold the writes of a level into the file.
void BM_StoreCheckpointAfter500Writes(benchmark::State& state) {
  TempStore temp;
  std::vector<double> us;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The counter carries on from round to round, so each batch writes new values and the
    // checkpoint has fresh changes to fold in.
    for (int n = 0; n < 500; ++n, ++i) temp.store().set_int(kHotKeys[i % std::size(kHotKeys)], i);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    temp.store().checkpoint_passive();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["median_us"] = percentile(us, 0.5);
}
BENCHMARK(BM_StoreCheckpointAfter500Writes)->Iterations(50)->Unit(benchmark::kMicrosecond);

void BM_StoreRead(benchmark::State& state) {
  constexpr int kBatch = 1000;
  TempStore temp;
  // Every key a player has after a while, so the lookup runs on a realistic table.
  for (int n = 0; n < 40; ++n) temp.store().set_int("filler" + std::to_string(n), n);
  // Gives every key read below a stored value, so the loop measures hits and not misses.
  for (std::string_view key : kHotKeys) temp.store().set_int(key, 7);
  std::vector<double> us;
  long sum = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int n = 0; n < kBatch; ++n) sum += temp.store().get_int(kHotKeys[n % std::size(kHotKeys)]);
    // Dividing by the batch gives the time of one read: 50 us for 1000 reads is 0.05 us. The p99
    // and maximum are therefore of batch averages, in which a single slow read is spread thin.
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kBatch);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  report(state, us, kReadTargetUs);
}
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMicrosecond);

void BM_StoreTextRead(benchmark::State& state) {
  constexpr int kBatch = 1000;
  TempStore temp;
  temp.store().set_text(tl::player_state::kAvatarName, "A hunter with a long name");
  std::vector<double> us;
  std::size_t total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    // Adding up the lengths makes use of each result, so the reads cannot be optimised away.
    for (int n = 0; n < kBatch; ++n) total += temp.store().get_text(tl::player_state::kAvatarName).size();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kBatch);
    benchmark::DoNotOptimize(total);
  }
  report(state, us, kReadTargetUs);
}
BENCHMARK(BM_StoreTextRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
