#include "app/Frontends.h"

#include <cstdio>

namespace tl {

int run_play(const Options&) {
  std::fprintf(stderr, "timberline: this build has no window yet\n");
  return 2;
}

int run_bot(const Options&) {
  std::fprintf(stderr, "timberline: this build has no bot yet\n");
  return 2;
}

}  // namespace tl
