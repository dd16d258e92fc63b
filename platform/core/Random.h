#pragma once
// The one seedable random generator of a run: a run is reproducible from its seed.
// Integer ranges exclude the upper bound; float ranges include it.
#include <cstdint>
#include <random>

#include "platform/core/Math.h"

namespace tl {

class Random {
 public:
  explicit Random(uint32_t seed = 12345) : gen_(seed) {}
  void seed(uint32_t s) { gen_.seed(s); }
  int range(int lo, int hi);
  float range(float lo, float hi);
  float value() { return range(0.0f, 1.0f); }
  Quat rotation();
  Vec3 inside_unit_sphere();
  Vec2 inside_unit_circle();

 private:
  std::mt19937 gen_;
};

}  // namespace tl
