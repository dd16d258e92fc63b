// Fuzz target: the command line. Each input is split into arguments at newlines;
// parsing must end in "run" or an exit code of 0 or 2, never a crash or an escaping
// exception, and a run must only carry options within their ranges.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Frontends.h"
#include "platform/store/PlayerState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"timberline"};
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(data[i]);
    }
  }
  if (!cur.empty()) args.push_back(cur);
  const tl::ParsedCommandLine p = tl::parse_command_line(args, tl::commands());
  if (!p.run) {
    if (p.exit_code != 0 && p.exit_code != 2) std::abort();
    return 0;
  }
  const tl::Options& o = p.options;
  if (o.level && (*o.level < 0 || *o.level >= tl::player_state::level_count())) std::abort();
  if (o.memory_mb && *o.memory_mb < 0) std::abort();
  if (!(o.frame_time > 0 && o.frame_time <= 1)) std::abort();
  if (o.levels < 0 || o.levels > tl::player_state::level_count()) std::abort();
  return 0;
}
