#pragma once
// The baseline the frame loop is held against: a loop of virtual calls over objects whose
// class the loop cannot see, as the scene's step loops cannot see a behaviour's class. Kept
// in its own file so the compiler cannot turn the calls into inlined increments.
#include <memory>
#include <vector>

namespace tl_bench {

struct Plain {
  virtual ~Plain() = default;
  virtual void tick() = 0;
};

void tick_all(const std::vector<std::unique_ptr<Plain>>& v);

}  // namespace tl_bench
