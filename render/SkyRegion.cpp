#include "render/SkyRegion.h"

#include <algorithm>
#include <cmath>

namespace tl {

std::vector<PixelRect> sky_region(const GroundBound& g, uint32_t culling_mask, Vec3 eye, const Mat4& inv_vp, int w, int h,
                                  int cell) {
  if (w <= 0 || h <= 0) return {};
  const std::vector<PixelRect> all{{0, 0, w, h}};
  cell = std::max(cell, 1);
  const bool drawn = g.layer >= 0 && g.layer < 32 && (culling_mask & (1u << g.layer));
  // A hair inside the ground's edges, so rounding never counts a ray that misses it.
  const float mx = (g.max.x - g.min.x) * 1e-4f + 1e-3f, mz = (g.max.y - g.min.y) * 1e-4f + 1e-3f;
  const float x0 = g.min.x + mx, x1 = g.max.x - mx, z0 = g.min.y + mz, z1 = g.max.y - mz;
  auto inside = [&](float x, float z) { return x > x0 && x < x1 && z > z0 && z < z1; };
  if (!g.valid || !drawn || !(eye.y > g.lowest) || !inside(eye.x, eye.z) || !std::isfinite(eye.x + eye.y + eye.z)) return all;

  // A ray from the eye to a point of the far plane comes down to the lowest height before
  // it ends when that point lies below it; where it does so inside the rectangle it has met
  // the ground on the way, the ground being nowhere lower. Those points make a convex set on
  // the far plane, so a cell whose four corners are in it is wholly in it.
  const int cols = (w + cell - 1) / cell, rows = (h + cell - 1) / cell;
  std::vector<uint8_t> ground((static_cast<size_t>(cols) + 1) * (static_cast<size_t>(rows) + 1));
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i) {
      const float nx = 2.0f * static_cast<float>(std::min(i * cell, w)) / static_cast<float>(w) - 1.0f;
      const float ny = 2.0f * static_cast<float>(std::min(j * cell, h)) / static_cast<float>(h) - 1.0f;
      const float* m = inv_vp.m;  // column major
      const float px = m[0] * nx + m[4] * ny + m[8] + m[12], py = m[1] * nx + m[5] * ny + m[9] + m[13];
      const float pz = m[2] * nx + m[6] * ny + m[10] + m[14], pw = m[3] * nx + m[7] * ny + m[11] + m[15];
      bool hit = false;
      if (pw > 0 && std::isfinite(px + py + pz + pw)) {
        const Vec3 far{px / pw, py / pw, pz / pw};
        const float drop = eye.y - far.y;
        if (far.y < g.lowest - 1e-3f && drop > 0) {
          const float t = (eye.y - g.lowest) / drop;
          hit = inside(eye.x + (far.x - eye.x) * t, eye.z + (far.z - eye.z) * t);
        }
      }
      ground[static_cast<size_t>(j) * (static_cast<size_t>(cols) + 1) + static_cast<size_t>(i)] = hit;
    }
  auto covered = [&](int i, int j) {
    auto at = [&](int a, int b) { return ground[static_cast<size_t>(b) * (static_cast<size_t>(cols) + 1) + static_cast<size_t>(a)] != 0; };
    return at(i, j) && at(i + 1, j) && at(i, j + 1) && at(i + 1, j + 1);
  };

  std::vector<PixelRect> out;
  std::vector<PixelRect> row_runs, last_runs;
  size_t last_first = 0;  // where the previous row's runs start in `out`
  for (int j = 0; j < rows; ++j) {
    row_runs.clear();
    const int y0 = j * cell, y1 = std::min((j + 1) * cell, h);
    for (int i = 0; i < cols;) {
      if (covered(i, j)) {
        ++i;
        continue;
      }
      int k = i;
      while (k < cols && !covered(k, j)) ++k;
      row_runs.push_back({i * cell, y0, std::min(k * cell, w), y1});
      i = k;
    }
    const bool same = !last_runs.empty() && row_runs.size() == last_runs.size() &&
                      std::equal(row_runs.begin(), row_runs.end(), last_runs.begin(),
                                 [](const PixelRect& a, const PixelRect& b) { return a.x0 == b.x0 && a.x1 == b.x1; });
    if (same) {
      for (size_t k = 0; k < row_runs.size(); ++k) out[last_first + k].y1 = y1;
    } else {
      last_first = out.size();
      out.insert(out.end(), row_runs.begin(), row_runs.end());
    }
    last_runs = row_runs;
  }
  return out;
}

}  // namespace tl
