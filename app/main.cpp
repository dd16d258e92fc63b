// timberline: the game's one program. `play` opens the window; `run` and `bot` drive the
// same frame loop headless.
#include <cstdio>
#include <filesystem>

#include "app/App.h"
#include "app/Frontends.h"
#include "app/Scenario.h"

int main(int argc, char** argv) {
  std::string error;
  auto opts = tl::parse_options(argc, argv, error);
  if (!opts) {
    std::fprintf(stderr, "timberline: %s\n\n%s", error.c_str(), tl::usage_text().c_str());
    return 2;
  }
  const std::string& cmd = opts->command;
  if (cmd.empty() || cmd == "help") {
    std::fputs(tl::usage_text().c_str(), cmd.empty() ? stderr : stdout);
    return cmd.empty() ? 2 : 0;
  }
  if (cmd == "run") {
    if (opts->args.size() != 1) {
      std::fprintf(stderr, "timberline: run takes one scenario file\n");
      return 2;
    }
    if (!std::filesystem::is_regular_file(opts->args[0])) {
      std::fprintf(stderr, "timberline: no scenario file %s\n", opts->args[0].c_str());
      return 2;
    }
    tl::App app(*opts);
    tl::ScenarioRunner runner(app);
    auto r = runner.run_file(opts->args[0]);
    std::fprintf(r.exit_code == 0 ? stdout : stderr, "%s\n", r.message.c_str());
    return r.exit_code;
  }
  if (cmd == "bot") return tl::run_bot(*opts);
  if (cmd == "play") return tl::run_play(*opts);
  if (cmd == "reset") {
    tl::App app(*opts);
    app.store().delete_all();
    std::printf("timberline: player data cleared\n");
    return 0;
  }
  std::fprintf(stderr, "timberline: unknown command \"%s\"\n\n%s", cmd.c_str(), tl::usage_text().c_str());
  return 2;
}
