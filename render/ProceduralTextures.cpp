/*
 * Computes the built-in pictures pixel by pixel from a name. make_procedural_texture picks a
 * branch by name and hands fill a small function that turns a position into a colour. The grainy
 * textures take their pattern from an integer hash, directly or through layered noise. No random
 * state is kept, so a name gives the same picture on each call.
 */
#include "render/ProceduralTextures.h"

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// Unsigned arithmetic wraps by definition, so a negative coordinate or an overflowing product
// still gives a repeatable value.
uint32_t hash2(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Value noise that wraps every `period` cells, so the texture tiles.
float tiled_noise(float x, float y, int period, uint32_t seed) {
  // floor, not a cast: -0.25 lies in cell -1 with fraction 0.75, where a cast would give cell 0
  // and a negative fraction.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  auto v = [&](int i, int j) {
    // The second modulo brings negatives into range: with period 8, cell 8 becomes 0 and cell -1
    // becomes 7.
    int a = ((i % period) + period) % period, b = ((j % period) + period) % period;
    return static_cast<float>(hash2(a, b, seed) & 0xFFFF) / 65535.0f;
  };
  // These weights flatten out at both cell edges, so neighbouring cells meet without a crease.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float top = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
  float bot = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
  return top + (bot - top) * sy;
}

// Each octave has twice the cells and half the weight of the one before: 8, 16, 32, 64 cells at
// 0.5, 0.25, 0.125, 0.0625. Dividing by the sum, 0.9375, brings the result back to 0..1. octaves
// must be at least 1.
float fbm(float u, float v, int base_period, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  int p = base_period;
  for (int o = 0; o < octaves; ++o) {
    sum += tiled_noise(u * static_cast<float>(p), v * static_cast<float>(p), p, seed + static_cast<uint32_t>(o)) * amp;
    norm += amp;
    amp *= 0.5f;
    p *= 2;
  }
  return sum / norm;
}

uint8_t to8(float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); }

void fill(Image8& img, int w, int h, bool tiles, auto fn) {
  img.width = w;
  img.height = h;
  img.tiles = tiles;
  img.rgba.assign(static_cast<size_t>(w * h * 4), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at pixel centres: four pixels across give 0.125, 0.375, 0.625 and 0.875.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w), v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
      float c[4] = {1, 1, 1, 1};
      fn(u, v, c);
      uint8_t* p = &img.rgba[static_cast<size_t>((y * w + x) * 4)];
      for (int k = 0; k < 4; ++k) p[k] = to8(c[k]);
    }
}

float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

}  // namespace

const std::vector<std::string>& procedural_texture_names() {
  static const std::vector<std::string> names{"white", "circle", "scope", "noise", "water", "snow", "grass"};
  return names;
}

bool make_procedural_texture(std::string_view name, Image8& out) {
  if (name == "white") {
    fill(out, 4, 4, true, [](float, float, float*) {});
  } else if (name == "circle") {
    fill(out, 64, 64, false, [](float u, float v, float* c) {
      // 0 at the centre, 1 at the middle of a side and about 1.41 in a corner, so the corners end
      // up fully transparent.
      float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
      c[3] = 1 - smooth(0.85f, 1.0f, d);
    });
  } else if (name == "scope") {
    // The sight picture on its square: black beyond the ring, a dark rim with a soft inner
    // shadow and a faint blue cast toward the glass's edge, a crosshair with thicker outer
    // posts and mil dots.
    const int n = 512;
    fill(out, n, n, false, [n](float u, float v, float* c) {
      float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
      float d = std::hypot(x, y);
      float px = 2.0f / static_cast<float>(n);
      float lens = smooth(0.965f, 0.965f + 2 * px, d);
      float rim = smooth(0.90f, 0.95f, d) * 0.85f;
      float shade = smooth(0.55f, 0.95f, d) * 0.35f;
      float ax = std::fabs(x), ay = std::fabs(y);
      float thin = 1.2f * px, thick = 5 * px;
      float line = 0;
      if (ay < thin || ax < thin) line = 1;
      if ((ay < thick && ax > 0.55f) || (ax < thick && ay > 0.55f)) line = 1;
      // ax and ay are absolute, so each k sets four dots, one on each arm of the crosshair.
      for (int k = 1; k <= 4; ++k) {
        float m = 0.1f * static_cast<float>(k);
        if (std::hypot(ax - m, ay) < 3 * px || std::hypot(ax, ay - m) < 3 * px) line = 1;
      }
      // The strongest ink wins instead of adding up. The crosshair stops at 0.96, just before the
      // black ring starts.
      float ink = std::max({lens, rim, line * (d < 0.96f ? 0.92f : 0.0f)});
      float a = ink + (1 - ink) * shade;
      // The shading is tinted; the ink is black.
      float tint = a > 0 ? (1 - ink) * shade / a : 0;
      c[0] = 0.02f * tint;
      c[1] = 0.05f * tint;
      c[2] = 0.12f * tint;
      c[3] = a;
    });
  } else if (name == "noise") {
    fill(out, 128, 128, true, [](float u, float v, float* c) {
      float n = fbm(u, v, 8, 4, 11);
      c[0] = c[1] = c[2] = n;
    });
  } else if (name == "water") {
    fill(out, 128, 128, true, [](float u, float v, float* c) {
      float n = fbm(u, v, 4, 4, 23);
      // Eight whole waves fit from top to bottom and the noise bending them wraps too, so the
      // tiles still join.
      float waves = 0.5f + 0.5f * std::sin((v * 8 + n * 2.5f) * 2 * 3.14159265f);
      float crest = smooth(0.8f, 1.0f, waves) * 0.35f;
      c[0] = 0.55f + crest + n * 0.1f;
      c[1] = 0.75f + crest + n * 0.1f;
      c[2] = 0.9f + crest * 0.5f;
    });
  } else if (name == "snow") {
    fill(out, 128, 128, true, [](float u, float v, float* c) {
      float n = fbm(u, v, 8, 4, 37);
      // Values 251 to 255 pass, so about 2 pixels in 100 sparkle.
      float sparkle = (hash2(static_cast<int>(u * 128), static_cast<int>(v * 128), 5) & 255) > 250 ? 0.08f : 0;
      c[0] = 0.86f + n * 0.12f + sparkle;
      c[1] = 0.9f + n * 0.1f + sparkle;
      c[2] = 0.97f + n * 0.03f;
    });
  } else if (name == "grass") {
    fill(out, 128, 128, true, [](float u, float v, float* c) {
      float n = fbm(u, v, 8, 4, 51);
      // 128 columns but 64 rows of hash cells: a blade is one pixel wide and two tall.
      float blades = static_cast<float>(hash2(static_cast<int>(u * 128), static_cast<int>(v * 64), 9) & 255) / 255.0f;
      float t = n * 0.7f + blades * 0.3f;
      c[0] = 0.75f + t * 0.3f;
      c[1] = 0.85f + t * 0.25f;
      c[2] = 0.7f + t * 0.2f;
    });
  } else {
    return false;
  }
  return true;
}

}  // namespace tl
