// The ground's tiles: coarser copies for the distance, and no hole where tiles of different
// detail meet, seen in real pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/common/ArtTerrain.h"
#include "content/gameplay/GameplayEnvironment.h"
#include "render/GlRenderer.h"
#include "tests/render/offscreen_gl.h"

namespace {

using tl::Color;
using tl::Vec3;
using MeshPtr = std::shared_ptr<const tl::MeshData>;

// Hills with bumps small enough that a coarse copy strays a metre or more from the fine one,
// and no slope steeper than the views below look down.
art::Heightmap hills() {
  return art::make_heightmap(33, 33, 4, {0, 0, 0}, [](float x, float z) {
    return 2.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f) + 1.2f * std::sin(x * 0.5f + z * 0.4f);
  });
}

const terrain::GroundColour kGreen = [](Vec3, Vec3) { return Color{0.3f, 0.6f, 0.25f, 1}; };

std::vector<MeshPtr> details_of(MeshPtr tile) {
  std::vector<MeshPtr> out;
  for (; tile; tile = tile->far_detail) out.push_back(tile);
  return out;
}

TEST(GroundTiles, CoarserCopiesCoverTheSameGroundWithFewerFacesFurtherOut) {
  art::Heightmap hm = hills();
  std::vector<MeshPtr> tiles = terrain::ground_tiles(hm, kGreen);
  ASSERT_EQ(tiles.size(), 4u) << "32 by 32 cells in tiles of 16";
  for (const MeshPtr& t : tiles) {
    std::vector<MeshPtr> d = details_of(t);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]->triangle_count(), 16u * 16u * 2u);
    for (size_t i = 1; i < d.size(); ++i) {
      EXPECT_LT(d[i]->triangle_count(), d[i - 1]->triangle_count());
      // Coarser copies never take over nearer in than the finer ones did.
      if (i >= 2) {
        EXPECT_GE(d[i - 1]->far_from, d[i - 2]->far_from);
      }
      // The same ground: the bounds agree.
      EXPECT_NEAR(d[i]->bounds.center.x, d[0]->bounds.center.x, 1e-3f);
      EXPECT_NEAR(d[i]->bounds.center.z, d[0]->bounds.center.z, 1e-3f);
      EXPECT_NEAR(d[i]->bounds.extents.x, d[0]->bounds.extents.x, 1e-3f);
    }
    EXPECT_GT(d[0]->far_from, 0.0f);
  }
}

class GroundSeams : public tl::OffscreenGlTest<GroundSeams> {
 protected:
  static constexpr int W = 480, H = 360;

  // How many pixels show the magenta background, looking over the four tiles.
  static int background_pixels(const std::vector<MeshPtr>& drawn, Vec3 eye) {
    tl::DrawList list;
    tl::CameraView cam;
    cam.position = eye;
    cam.rotation = tl::Quat::look_rotation(Vec3{64, 0, 64} - eye);
    cam.fov = 40;
    cam.clear = tl::ClearMode::Color;
    cam.clear_color = Color{1, 0, 1, 1};
    list.cameras.push_back(cam);
    for (const MeshPtr& m : drawn) list.meshes.push_back({m, tl::Mat4{}, {}});
    renderer_->render(list, W, H);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer_->read_pixels(px, w, h));
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 200 && px[i + 1] < 60 && px[i + 2] > 200;
    return n;
  }
};

TEST_F(GroundSeams, TilesOfAnyMixOfDetailMeetWithoutAHole) {
  std::vector<MeshPtr> tiles = terrain::ground_tiles(hills(), kGreen);
  ASSERT_EQ(tiles.size(), 4u);
  std::vector<std::vector<MeshPtr>> d;
  for (const MeshPtr& t : tiles) d.push_back(details_of(t));
  ASSERT_EQ(d[0].size(), 3u);
  // Which detail each of the four tiles is drawn at.
  const int mixes[][4] = {{0, 1, 2, 0}, {2, 0, 0, 1}, {1, 2, 1, 2}, {2, 2, 0, 0}, {0, 2, 1, 0}};
  // From every side and steeply enough that only the ground's outer edge meets the background:
  // a hole anywhere inside shows it.
  const Vec3 eyes[] = {{20, 150, 20}, {110, 160, 15}, {105, 150, 110}, {15, 155, 105}};
  for (const Vec3& eye : eyes) {
    int fine = background_pixels(tiles, eye);
    for (const auto& mix : mixes) {
      std::vector<MeshPtr> drawn;
      for (int i = 0; i < 4; ++i) drawn.push_back(d[static_cast<size_t>(i)][static_cast<size_t>(mix[i])]);
      EXPECT_EQ(background_pixels(drawn, eye), fine)
          << "details " << mix[0] << mix[1] << mix[2] << mix[3] << " from " << eye.x << "," << eye.y << "," << eye.z;
    }
  }
}

}  // namespace
