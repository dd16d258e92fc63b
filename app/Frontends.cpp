#include "app/Frontends.h"

#include "app/Play.h"

#include <cstdio>

namespace tl {

int run_play(const Options& o) { return play_in_window(o); }

int run_bot(const Options&) {
  std::fprintf(stderr, "timberline: this build has no bot yet\n");
  return 2;
}

}  // namespace tl
