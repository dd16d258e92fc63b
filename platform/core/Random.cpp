/*
 * Draws numbers, rotations and points from one generator, so adding or reordering draws changes
 * later results for the same seed.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace tl {

int Random::range(int lo, int hi) {
  // An empty or reversed range gives lo without a draw.
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  if (hi <= lo) return lo;
  // Both ends included.
  return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1.0f))(gen_);
}

Quat Random::rotation() {
  // Uniform over the sphere of unit quaternions.
  float u1 = value(), u2 = value() * 2 * kPi, u3 = value() * 2 * kPi;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

Vec3 Random::inside_unit_sphere() {
  // Points outside the sphere are redrawn, which keeps the density even but makes the number of
  // draws vary.
  for (;;) {
    Vec3 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (v.sqr_length() <= 1.0f) return v;
  }
}

Vec2 Random::inside_unit_circle() {
  for (;;) {
    Vec2 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (v.x * v.x + v.y * v.y <= 1.0f) return v;
  }
}

}  // namespace tl
