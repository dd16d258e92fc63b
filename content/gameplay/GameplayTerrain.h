#pragma once
// The hunting ground every level shares: rolling land ringed by mountains, a lake, and
// where trees and rocks may stand (never in a level's line of fire).
#include <vector>

#include "content/common/ArtTerrain.h"

namespace terrain {

constexpr float kHalfSize = 256;   // the ground spans -256..256 on x and z
constexpr float kCell = 4;         // metres between height samples
constexpr int kSamples = 129;      // per side
constexpr tl::Vec2 kLakeCenter{-120, 120};
constexpr float kLakeRadius = 46;
constexpr float kWaterLevel = -2.0f;

// Height of the ground at x/z, as the terrain's triangles have it.
float ground_height(float x, float z);
tl::Vec3 on_ground(tl::Vec2 xz, float lift = 0);

art::Heightmap make_ground();

struct Prop {
  tl::Vec3 position;
  float yaw;
  float scale;
  int variant;
};

// Trees and rocks, scattered the same way for every load.
struct Scatter {
  std::vector<Prop> trees;
  std::vector<Prop> rocks;
};
Scatter make_scatter();

// True when a point lies in some level's line of fire or too near a spawn point.
bool keep_clear(tl::Vec2 p, float margin);

}  // namespace terrain
