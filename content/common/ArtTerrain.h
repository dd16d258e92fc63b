#pragma once
// A height grid sampled from a height function, and its flat-shaded mesh.
#include <functional>
#include <memory>
#include <vector>

#include "content/common/ArtMesh.h"

namespace art {

struct Heightmap {
  int rows = 0, cols = 0;  // rows along +Z, columns along +X
  float cell = 1;
  tl::Vec3 origin;         // world position of sample (0, 0)
  std::shared_ptr<std::vector<float>> heights;  // rows * cols, row-major

  float at(int row, int col) const { return (*heights)[static_cast<size_t>(row) * cols + col]; }
  float width() const { return (cols - 1) * cell; }
  float depth() const { return (rows - 1) * cell; }
  // Height at a world x/z on the mesh triangles (clamped to the grid), relative to origin.y.
  float sample(float x, float z) const;
};

Heightmap make_heightmap(int rows, int cols, float cell, tl::Vec3 origin, const std::function<float(float, float)>& height_at);

// Flat-shaded triangles, coloured per face by `color_at(centre, normal)`; positions are
// relative to the heightmap origin.
MeshPtr terrain_mesh(const Heightmap& hm, const std::function<tl::Color(tl::Vec3, tl::Vec3)>& color_at);

}  // namespace art
