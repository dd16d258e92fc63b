/*
 * Gives repeatable noise without stored tables: lattice points are hashed with the seed, blended
 * across each cell and summed over octaves.
 */
#include "content/common/ArtNoise.h"

#include <cmath>

namespace art {

float hash01(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps, so negative coordinates hash as well.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // A float holds 24 bits exactly, so both ends of 0..1 can be reached.
  return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0xFFFFFFu);
}

float value_noise(float x, float y, uint32_t seed) {
  // Floor, unlike a plain cast, keeps negative cells even: -0.25 lies in cell -1 at 0.75.
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = x - fx, ty = y - fy;
  auto smooth = [](float t) { return t * t * (3 - 2 * t); };
  float sx = smooth(tx), sy = smooth(ty);
  float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return (top + (bottom - top) * sy) * 2 - 1;
}

float fbm(float x, float y, uint32_t seed, int octaves, float lacunarity, float gain) {
  float sum = 0, amp = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * value_noise(x, y, seed + static_cast<uint32_t>(i) * 101u);
    norm += amp;
    x *= lacunarity;
    y *= lacunarity;
    amp *= gain;
  }
  // Dividing by the summed amplitudes, 1.875 by default, keeps the range whatever the octave
  // count.
  return norm > 0 ? sum / norm : 0;
}

}  // namespace art
