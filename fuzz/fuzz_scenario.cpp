// Fuzz target: one scenario script per input, run against one long-lived game, as
// `timberline run` would run it. A crash, a sanitizer report or an escaping
// exception is a finding; a script error or a failed expectation is not.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/App.h"
#include "app/Scenario.h"

namespace {

// Enough for any command to do its work, few enough that every input ends quickly.
constexpr int kFrameBudget = 600;

tl::App& game() {
  static std::unique_ptr<tl::App> app = [] {
    char dir[] = "/tmp/tl-fuzz-scenario-XXXXXX";
    tl::Options o;
    o.command = "run";
    o.quiet = true;
    o.fresh = true;
    o.data_dir = mkdtemp(dir) ? dir : "/tmp/tl-fuzz-scenario";
    // `dump` prints the whole scene; nobody reads it here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return std::make_unique<tl::App>(o);
  }();
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tl::ScenarioRunner runner(game());
  runner.set_frame_budget(kFrameBudget);
  const tl::ScenarioResult r = runner.run_text(std::string(reinterpret_cast<const char*>(data), size), "fuzz.tls");
  if (r.exit_code < 0 || r.exit_code > 2) std::abort();
  return 0;
}
