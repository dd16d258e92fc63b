/*
 * Sums two scales of a wrapping noise image into one square grey image that does not tile,
 * filtering on the CPU the way the GPU would.
 */
#include "render/SkyClouds.h"

#include <algorithm>
#include <cmath>

namespace tl {

namespace {

// Bilinear read with wrapping, as the GPU filters a repeating texture (texel centres at +0.5).
float sample_wrapped(const Image8& img, float u, float v) {
  // The half texel puts texel centres on whole numbers: at width 4, u = 0.125 gives x = 0, texel 0
  // alone.
  float x = u * static_cast<float>(img.width) - 0.5f, y = v * static_cast<float>(img.height) - 0.5f;
  float fx = std::floor(x), fy = std::floor(y);
  float tx = x - fx, ty = y - fy;
  auto at = [&](int i, int j) {
    // The remainder of a negative index is negative in C++, hence the second step: at width 4, -1
    // becomes 3.
    i = ((i % img.width) + img.width) % img.width;
    j = ((j % img.height) + img.height) % img.height;
    return static_cast<float>(img.rgba[static_cast<size_t>((j * img.width + i) * 4)]) / 255.0f;
  };
  int i = static_cast<int>(fx), j = static_cast<int>(fy);
  float top = at(i, j) + (at(i + 1, j) - at(i, j)) * tx;
  float bot = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * tx;
  return top + (bot - top) * ty;
}

}  // namespace

Image8 bake_cloud_layer(const Image8& noise, int size) {
  Image8 out;
  out.width = out.height = size;
  out.tiles = false;
  // Filled with 255 so alpha is already opaque; unusable noise returns this plain white layer.
  out.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 255);
  if (noise.width <= 0 || noise.height <= 0 || noise.rgba.size() < static_cast<size_t>(noise.width * noise.height * 4)) return out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Takes the texel's centre into -0.8..0.8: at size 4, x = 0 gives (0.25 - 1) * 0.8 = -0.6.
      float u = ((static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1) * kCloudReach;
      float v = ((static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1) * kCloudReach;
      // The same two octaves, weights and offset as the sky shader used to read.
      float n = sample_wrapped(noise, u, v) * 0.65f + sample_wrapped(noise, u * 2.7f + 0.31f, v * 2.7f + 0.31f) * 0.35f;
      auto c = static_cast<uint8_t>(std::lround(std::clamp(n, 0.0f, 1.0f) * 255.0f));
      uint8_t* p = &out.rgba[static_cast<size_t>((y * size + x) * 4)];
      p[0] = p[1] = p[2] = c;
    }
  return out;
}

}  // namespace tl
