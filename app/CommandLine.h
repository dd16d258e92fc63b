#pragma once
// The command line: `timberline [COMMAND] [OPTIONS]`, parsed with CLI11. Every command takes
// the common options; a command adds its own through its row in the command table
// (app/Frontends.cpp).
#include <string>
#include <vector>

#include "app/App.h"

namespace CLI {
class App;
}

namespace tl {

struct Command {
  const char* name;
  const char* summary;
  void (*add_options)(CLI::App& sub, Options& o);  // the command's own options and arguments; may be null
  int (*run)(const Options& o);
};

// What parsing decided: go on and run `options.command`, or exit now with `exit_code`
// (0 after --help or --version, 2 on a usage error). Texts meant for the terminal are in
// `out` (standard output) and `err` (standard error).
struct ParsedCommandLine {
  bool run = false;
  int exit_code = 0;
  Options options;
  std::string out, err;
};

ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<Command>& commands);

std::string version_text();

// Parses and runs; what main() does.
int timberline_main(int argc, char** argv);

}  // namespace tl
