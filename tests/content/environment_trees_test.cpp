// The forest's trees: closed shells within their triangle budget, and no two alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "content/gameplay/GameplayEnvironment.h"

namespace {

using tl::Vec3;

// The most a tree may cost: what the snowy pine cost when it was three cones with caps.
constexpr size_t kTreeTriangles = 92;

// Welded by position (faces keep their own corners for flat shading): every directed edge
// must meet its reverse exactly once, or the shell has a hole or a face turned inside out.
std::string shell_fault(const tl::MeshData& m) {
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  auto id = [&](Vec3 p) {
    auto key = std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    return ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  };
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    if (tl::cross(b - a, c - a).length() < 1e-6f) return "degenerate triangle";
    uint32_t v[3] = {id(a), id(b), id(c)};
    for (int e = 0; e < 3; ++e) ++edges[{v[e], v[(e + 1) % 3]}];
  }
  for (auto& [e, n] : edges) {
    if (n != 1) return "edge used " + std::to_string(n) + " times the same way";
    auto back = edges.find({e.second, e.first});
    if (back == edges.end() || back->second != 1) return "open edge";
  }
  return {};
}

// The tree's shape at unit scale seen from any side: each corner's height and distance from
// the trunk, sorted. Trees of the same kind with the same profile have the same outline.
std::vector<std::pair<float, float>> profile(const tl::MeshData& m, const terrain::Prop& t) {
  std::vector<std::pair<float, float>> out;
  for (Vec3 p : m.positions) {
    Vec3 q = (p - t.position) * (1.0f / t.scale);
    out.push_back({std::round(q.y * 50) / 50, std::round(std::sqrt(q.x * q.x + q.z * q.z) * 50) / 50});
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TEST(EnvironmentTrees, EveryShippedTreeIsClosedAndWithinBudget) {
  terrain::Scatter scatter = terrain::make_scatter();
  ASSERT_GT(scatter.trees.size(), 10u);
  for (bool snow : {false, true})
    for (size_t i = 0; i < scatter.trees.size(); ++i) {
      const terrain::Prop& t = scatter.trees[i];
      tl::MeshData m = terrain::tree_mesh(t, snow);
      SCOPED_TRACE((snow ? "snow tree " : "forest tree ") + std::to_string(i) + " variant " + std::to_string(t.variant));
      ASSERT_EQ(m.colors.size(), m.positions.size());
      EXPECT_EQ(shell_fault(m), "");
      EXPECT_LE(m.indices.size() / 3, kTreeTriangles);
      // It stands where it was scattered, rooted at the ground and no taller than a tree.
      m.recompute_bounds();
      EXPECT_NEAR(m.bounds.min().y, t.position.y, 0.05f * t.scale + 0.01f);
      EXPECT_LT(m.bounds.max().y - t.position.y, 10.0f * t.scale);
    }
}

TEST(EnvironmentTrees, TreesOfOneKindDifferInOutline) {
  terrain::Scatter scatter = terrain::make_scatter();
  for (bool snow : {false, true}) {
    std::map<int, std::vector<std::pair<size_t, std::vector<std::pair<float, float>>>>> by_kind;
    for (size_t i = 0; i < std::min<size_t>(scatter.trees.size(), 60); ++i) {
      const terrain::Prop& t = scatter.trees[i];
      int kind = snow ? 0 : (t.variant == 2 ? 2 : 0);
      by_kind[kind].push_back({i, profile(terrain::tree_mesh(t, snow), t)});
    }
    for (auto& [kind, trees] : by_kind) {
      SCOPED_TRACE((snow ? "snow kind " : "forest kind ") + std::to_string(kind));
      for (size_t a = 0; a < trees.size(); ++a)
        for (size_t b = a + 1; b < trees.size(); ++b)
          EXPECT_NE(trees[a].second, trees[b].second) << "trees " << trees[a].first << " and " << trees[b].first;
    }
  }
}

}  // namespace
