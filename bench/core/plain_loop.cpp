/*
 * Calls tick() on each element in order, through the base class.
 */
#include "bench/core/plain_loop.h"

namespace tl_bench {

void tick_all(const std::vector<std::unique_ptr<Plain>>& v) {
  for (auto& p : v) p->tick();
}

}  // namespace tl_bench
