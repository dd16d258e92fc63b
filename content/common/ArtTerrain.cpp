/*
 * Samples a height function into a row-major grid, turns the grid into flat-coloured triangles and
 * answers height queries on those triangles. The function and the colour callback see world
 * positions, while mesh vertices stay relative to the grid's origin. Both sampling and meshing
 * depend on the same cell diagonal: change one alone and queried heights leave the drawn surface.
 */
#include "content/common/ArtTerrain.h"

#include <algorithm>
#include <cmath>

namespace art {

float Heightmap::sample(float x, float z) const {
  if (!heights || rows < 2 || cols < 2) return 0;
  float fx = std::clamp((x - origin.x) / cell, 0.0f, static_cast<float>(cols - 1));
  float fz = std::clamp((z - origin.z) / cell, 0.0f, static_cast<float>(rows - 1));
  // Stopping at the last but one sample keeps the +1 neighbours inside the grid. With 5 columns,
  // fx = 4 gives c0 = 3 and tx = 1, the far edge of the last cell.
  int c0 = std::min(static_cast<int>(fx), cols - 2), r0 = std::min(static_cast<int>(fz), rows - 2);
  float tx = fx - static_cast<float>(c0), tz = fz - static_cast<float>(r0);
  float a = at(r0, c0), d = at(r0, c0 + 1), bb = at(r0 + 1, c0), cc = at(r0 + 1, c0 + 1);
  // The triangle the point lies in, split as terrain_mesh splits the cell.
  if (tx + tz <= 1) return a + (d - a) * tx + (bb - a) * tz;
  // Measured back from the far corner cc. On the diagonal both formulas agree: tx = 1, tz = 0
  // gives d either way.
  return cc + (bb - cc) * (1 - tx) + (d - cc) * (1 - tz);
}

Heightmap make_heightmap(int rows, int cols, float cell, tl::Vec3 origin, const std::function<float(float, float)>& height_at) {
  Heightmap hm;
  hm.rows = rows;
  hm.cols = cols;
  hm.cell = cell;
  hm.origin = origin;
  hm.heights = std::make_shared<std::vector<float>>(static_cast<size_t>(rows) * cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      (*hm.heights)[static_cast<size_t>(r) * cols + c] =
          height_at(origin.x + static_cast<float>(c) * cell, origin.z + static_cast<float>(r) * cell);
  return hm;
}

MeshPtr terrain_mesh(const Heightmap& hm, const std::function<tl::Color(tl::Vec3, tl::Vec3)>& color_at) {
  MeshBuilder b;
  auto p = [&](int r, int c) { return tl::Vec3{static_cast<float>(c) * hm.cell, hm.at(r, c), static_cast<float>(r) * hm.cell}; };
  for (int r = 0; r + 1 < hm.rows; ++r)
    for (int c = 0; c + 1 < hm.cols; ++c) {
      tl::Vec3 a = p(r, c), bb = p(r + 1, c), cc = p(r + 1, c + 1), d = p(r, c + 1);
      // Split along the (r, c+1)-(r+1, c) diagonal, as the physics heightfield and the
      // navmesh split their cells; clockwise seen from above in this left-handed frame.
      tl::Vec3 n1 = tl::cross(bb - a, d - a).normalized();
      tl::Vec3 n2 = tl::cross(bb - d, cc - d).normalized();
      b.triangle(a, bb, d, color_at((a + bb + d) / 3 + hm.origin, n1));
      b.triangle(d, bb, cc, color_at((d + bb + cc) / 3 + hm.origin, n2));
    }
  return b.build();
}

}  // namespace art
