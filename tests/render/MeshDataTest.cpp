/*
 * Checks the meshgen builders by the geometry they return: counts, bounds, winding and stored
 * normals. The helpers read triangles through the index list, so corner order alone decides which
 * way a face points, and the tests compare that with a direction known to be outward or up. Where
 * expect_consistent is called, it comes before the mesh's arrays are indexed, since the later
 * lookups have no range checks of their own.
 */
#include <gtest/gtest.h>

#include "platform/core/MeshData.h"

namespace tl {
namespace {

// Left unnormalised: its length is twice the triangle's area, so near zero means a collapsed
// triangle, and swapping two indices flips its sign.
Vec3 tri_normal(const MeshData& m, size_t t) {
  Vec3 a = m.positions[m.indices[t * 3]], b = m.positions[m.indices[t * 3 + 1]], c = m.positions[m.indices[t * 3 + 2]];
  return cross(b - a, c - a);
}
Vec3 tri_centre(const MeshData& m, size_t t) {
  return (m.positions[m.indices[t * 3]] + m.positions[m.indices[t * 3 + 1]] + m.positions[m.indices[t * 3 + 2]]) * (1.0f / 3);
}

// A failed ASSERT leaves only this helper, so the calling test still goes on.
void expect_consistent(const MeshData& m) {
  size_t n = m.positions.size();
  ASSERT_GT(n, 0u);
  EXPECT_EQ(m.normals.size(), n);
  EXPECT_EQ(m.colors.size(), n);
  EXPECT_EQ(m.uvs.size(), n);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, n);
}

// The window culls by winding, so a builder with one face turned inside out shows a hole.
TEST(MeshBuilders, ConvexShapesFaceOutwardWithMatchingNormals) {
  struct Case {
    const char* name;
    MeshData mesh;
    Vec3 size;
  };
  Case cases[] = {
      {"box", meshgen::box({2, 1, 3}), {2, 1, 3}},
      {"sphere", meshgen::sphere(1.5f, 10, 7), {3, 3, 3}},
      {"cylinder", meshgen::cylinder(0.5f, 2, 7), {1, 2, 1}},
      {"cone", meshgen::cone(1, 3, 6), {2, 3, 2}},
      {"capsule", meshgen::capsule(0.5f, 3, 8, 3), {1, 3, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_consistent(c.mesh);
    for (size_t t = 0; t < c.mesh.triangle_count(); ++t) {
      Vec3 n = tri_normal(c.mesh, t);
      ASSERT_GT(n.length(), 1e-7f) << "degenerate triangle " << t;
      // The shapes are convex and built round the origin, so the vector to a triangle's centre
      // points outwards.
      EXPECT_GT(dot(n, tri_centre(c.mesh, t)), 0) << "triangle " << t << " faces inwards";
      // One corner stands for the triangle. Above 0.99 allows about 8 degrees between the stored
      // normal and the face's own.
      Vec3 stored = c.mesh.normals[c.mesh.indices[t * 3]];
      EXPECT_GT(dot(n.normalized(), stored), 0.99f) << "triangle " << t;
    }
    // Bounds: centred, and the size asked for (round shapes touch it at the poles or rims).
    EXPECT_NEAR(c.mesh.bounds.center.y, 0, 1e-4f);
    // A ring with an odd number of sides, such as the cylinder's seven, is not symmetric on both
    // axes, so its bounds may sit slightly off centre. For the same reason the width may fall
    // short, down to 80% of the size asked for.
    EXPECT_LT(c.mesh.bounds.center.length(), c.size.x * 0.05f);
    EXPECT_NEAR(c.mesh.bounds.size().y, c.size.y, 1e-4f);
    EXPECT_LE(c.mesh.bounds.size().x, c.size.x + 1e-4f);
    EXPECT_GT(c.mesh.bounds.size().x, c.size.x * 0.8f);
  }
}

TEST(MeshBuilders, GridFollowsTheHeightAndFacesUp) {
  auto h = [](float x, float z) { return 0.1f * x + 0.05f * z * z; };
  MeshData g = meshgen::grid(40, 20, 8, 4, h, [](Vec3 p, Vec3) { return Color{p.y, 0, 0, 1}; }, 10);
  expect_consistent(g);
  EXPECT_EQ(g.positions.size(), 9u * 5u);
  EXPECT_EQ(g.triangle_count(), 8u * 4u * 2u);
  for (size_t t = 0; t < g.triangle_count(); ++t) EXPECT_GT(tri_normal(g, t).y, 0) << t;
  for (size_t i = 0; i < g.positions.size(); ++i) {
    Vec3 p = g.positions[i];
    EXPECT_FLOAT_EQ(p.y, h(p.x, p.z));
    EXPECT_FLOAT_EQ(g.colors[i].r, p.y);
    // The last argument of grid, 10, is the world length of one uv unit: x = 5 gives u = 0.5.
    EXPECT_FLOAT_EQ(g.uvs[i].x, p.x / 10);
  }
  EXPECT_FLOAT_EQ(g.bounds.size().x, 40);
  EXPECT_FLOAT_EQ(g.bounds.size().z, 20);
}

TEST(MeshBuilders, GridTilesCoverTheGridWithoutGaps) {
  auto h = [](float x, float z) { return std::sin(x * 0.3f) + z * 0.02f; };
  MeshData whole = meshgen::grid(64, 32, 16, 8, h);
  // 16 by 8 cells in 4 by 2 tiles leaves 4 by 4 cells a tile, each 64 / 4 = 16 by 32 / 2 = 16
  // units.
  auto tiles = meshgen::grid_tiles(64, 32, 16, 8, 4, 2, h);
  ASSERT_EQ(tiles.size(), 8u);
  size_t tris = 0;
  for (auto& t : tiles) {
    expect_consistent(t);
    tris += t.triangle_count();
    EXPECT_FLOAT_EQ(t.bounds.size().x, 16);
    EXPECT_FLOAT_EQ(t.bounds.size().z, 16);
  }
  EXPECT_EQ(tris, whole.triangle_count());
  // Neighbouring tiles share their edge vertices exactly: no cracks.
  const MeshData &a = tiles[0], &b = tiles[1];
  for (int j = 0; j <= 4; ++j) {
    // Four cells make rows of five vertices, so row j starts at j * 5 and ends at j * 5 + 4.
    Vec3 right_edge = a.positions[static_cast<size_t>(j * 5 + 4)], left_edge = b.positions[static_cast<size_t>(j * 5)];
    EXPECT_EQ(right_edge, left_edge);
  }
}

TEST(MeshBuilders, SkirtsHangUnderEveryEdgeFacingOut) {
  MeshData plain = meshgen::grid_region(10, 20, 8, 4, 4, 2);
  MeshData m = meshgen::grid_region(10, 20, 8, 4, 4, 2, {}, {}, 1, 0.5f);
  expect_consistent(m);
  // Each border cell edge adds a quad of two triangles: 12 edges, 24 triangles.
  EXPECT_EQ(m.triangle_count(), plain.triangle_count() + 2 * (4 + 4 + 2 + 2));
  EXPECT_FLOAT_EQ(m.bounds.min().y, -0.5f);
  // The region starts at (10, 20) and spans 8 by 4, which puts its middle at (14, 22).
  Vec3 centre{14, 0, 22};
  // Relies on the skirt's triangles being appended after those of the surface.
  for (size_t t = plain.triangle_count(); t < m.triangle_count(); ++t) {
    Vec3 n = tri_normal(m, t);
    EXPECT_NEAR(n.y, 0, 1e-5f);
    EXPECT_GT(dot(n, tri_centre(m, t) - centre), 0) << t;
  }
}

TEST(MeshBuilders, TransformKeepsTheOutsideOutEvenWhenMirrored) {
  // The uneven scale catches normals that were scaled but not brought back to unit length. The
  // scale with one negative axis mirrors the box, which reverses its winding unless the index
  // order is swapped too.
  for (Vec3 s : {Vec3{1, 3, 0.5f}, Vec3{-1, 1, 1}}) {
    SCOPED_TRACE(s.x);
    MeshData b = meshgen::placed(meshgen::box({1, 1, 1}), {5, 0, 0}, Quat::euler(0, 30, 0), s);
    Vec3 centre{5, 0, 0};
    for (size_t t = 0; t < b.triangle_count(); ++t) {
      Vec3 n = tri_normal(b, t);
      EXPECT_GT(dot(n, tri_centre(b, t) - centre), 0) << t;
      EXPECT_GT(dot(n.normalized(), b.normals[b.indices[t * 3]]), 0.99f) << t;
    }
    EXPECT_NEAR(b.bounds.center.x, 5, 1e-4f);
    EXPECT_GT(b.version, 0u);
  }
}

TEST(MeshBuilders, MergeOffsetsIndicesAndFillsMissingAttributes) {
  MeshData a = meshgen::box({1, 1, 1}, Color::red());
  MeshData bare;
  bare.positions = {{0, 5, 0}, {1, 5, 0}, {0, 5, 1}};
  bare.indices = {0, 1, 2};
  MeshData m = meshgen::merge({a, bare});
  expect_consistent(m);
  size_t base = a.positions.size();
  // The second mesh's last index, 2, has to move past all of the first mesh's vertices.
  EXPECT_EQ(m.indices.back(), base + 2);
  EXPECT_EQ(m.colors[base], Color::white());
  EXPECT_EQ(m.colors[0], Color::red());
  EXPECT_FLOAT_EQ(m.bounds.max().y, 5);
}

}  // namespace
}  // namespace tl
