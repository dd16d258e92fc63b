// The sky is drawn only over the part of the view where closed ground can leave the far
// plane showing. Drawn too small, a player would see last frame's pixels (or black) where
// sky belongs; these tests look for any such pixel in the shipped scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/OffscreenGame.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/shooting/RifleTable.h"
#include "content/tables/LevelTable.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/GroundCover.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/RenderPass.h"
#include "render/SceneView.h"
#include "render/SkyRegion.h"
#include "render/Window.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

Mat4 inverse_viewproj(const CameraView& c, int w, int h) {
  return inverse(projection_matrix(c.fov, static_cast<float>(w) / static_cast<float>(h), c.near_clip, c.far_clip) *
                 view_matrix(c.position, c.rotation));
}

long area(const std::vector<PixelRect>& rects) {
  long a = 0;
  for (const PixelRect& r : rects) a += static_cast<long>(r.width()) * r.height();
  return a;
}

// ---- The region on its own: when it must give the whole view back.

TEST(SkyRegion, WholeViewUnlessTheGroundIsSureToBeBelow) {
  GroundBound ground{true, 3, {-100, -100}, {100, 100}, -5};
  CameraView level;
  level.position = {0, 2, 0};
  level.far_clip = 500;
  CameraView down = level;
  down.rotation = Quat::euler(89, 0, 0);
  const int w = 320, h = 180;
  const long whole = long(w) * h;
  struct Case {
    const char* what;
    GroundBound g;
    uint32_t mask;
    CameraView cam;
    bool whole;
  };
  GroundBound none = ground;
  none.valid = false;
  CameraView off_ground = down, below = down, short_far = down;
  off_ground.position = {150, 2, 0};
  below.position = {0, -6, 0};
  short_far.far_clip = 5;  // the ground, 7 m down, lies past the far plane
  const Case cases[] = {
      {"no ground", none, ~0u, down, true},
      {"the camera does not draw the ground's layer", ground, ~(1u << 3), down, true},
      {"the eye is off the ground's rectangle", ground, ~0u, off_ground, true},
      {"the eye is below the lowest ground", ground, ~0u, below, true},
      {"the ground is beyond the far plane", ground, ~0u, short_far, true},
      {"looking down at the ground", ground, ~0u, down, false},
  };
  for (const Case& c : cases) {
    auto rects = sky_region(c.g, c.mask, c.cam.position, inverse_viewproj(c.cam, w, h), w, h, 16);
    if (c.whole) {
      EXPECT_EQ(area(rects), whole) << c.what;
    } else {
      EXPECT_EQ(area(rects), 0) << c.what;
    }
  }
  // Level, the lower part of the view sees the ground and the upper part the sky.
  auto rects = sky_region(ground, ~0u, level.position, inverse_viewproj(level, w, h), w, h, 16);
  EXPECT_GT(area(rects), whole / 3);
  EXPECT_LT(area(rects), whole * 2 / 3);
  for (const PixelRect& r : rects) EXPECT_GT(r.y1, h / 2) << "every kept cell reaches above the horizon";
}

// ---- The shipped scenes, drawn: no pixel may be left without sky or ground.

constexpr int W = 320, H = 180;

class SkyRegionScenes : public ::testing::Test {
 protected:
  using Game = OffscreenGame;
  static void SetUpTestSuite() {
    game_ = new Game;
    game_->dev.set_memory_mb_override(3000);
    if (game_->start_offscreen(W, H)) Global_Scripts::reset_for_new_run();
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(game_ && game_->renderer) << "cannot render here: " << (game_ ? game_->error : ""); }

  static DrawList built() {
    DrawList list;
    game_->view->build(game_->e, W, H, list);
    return list;
  }
  static Object* live(const char* name) {
    Object* o = game_->e.find(name);
    return o && o->active_in_hierarchy() ? o : nullptr;
  }
  // Into a level, up to its briefing.
  static bool to_briefing(bool snow) {
    Game_Handler::Snow = snow;
    game_->e.open_scene("Game_Play");
    for (int i = 0; i < 60 * 120 && !live("ClaimBtn"); ++i) game_->e.frame(1.0f / 60);
    return live("ClaimBtn") != nullptr;
  }

  // Pixels that neither the sky nor anything else drew over, with the camera alone in the
  // list: the frame is filled with a colour nothing else has, and the sky is drawn plain.
  static int unpainted(const DrawList& scene, const CameraView& cam) {
    const Color marker{0, 1, 0, 1};
    DrawList fill;
    fill.background = marker;
    game_->renderer->render(fill, W, H);
    DrawList d = scene;
    d.cameras = {cam};
    d.cameras[0].effects = {};
    d.ui.clear();
    d.background = marker;
    d.fog.mode = FogMode::Off;
    d.sky.top = d.sky.horizon = d.sky.ground = Color{1, 0, 1, 1};
    d.sky.clouds = 0;
    d.sky.exposure = 1;
    game_->renderer->render(d, W, H);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(game_->renderer->read_pixels(px, w, h));
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] == 0 && px[i + 1] == 255 && px[i + 2] == 0;
    return n;
  }
  // The share of the view the sky is drawn over.
  static double sky_share(const DrawList& d, const CameraView& cam) {
    auto rects = sky_region(d.ground, cam.culling_mask, cam.position, inverse_viewproj(cam, W, H), W, H, 16);
    return static_cast<double>(area(rects)) / (double(W) * H);
  }

  static inline Game* game_ = nullptr;
};

float narrowest_sight() {
  float fov = 60;
  for (const RifleStats& r : rifle_table())
    for (float z : r.zoom_list()) fov = std::min(fov, z);
  return fov;
}

TEST_F(SkyRegionScenes, HuntingGroundsLeaveNoPixelUnpaintedFromAnySpawnOrAngle) {
  const float sight = narrowest_sight();
  ASSERT_LT(sight, 20.0f) << "the rifles' narrowest zoom";
  for (bool snow : {false, true}) {
    SCOPED_TRACE(snow ? "snow" : "forest");
    ASSERT_TRUE(to_briefing(snow));
    const DrawList scene = built();
    ASSERT_TRUE(scene.ground.valid) << "the terrain bounds the sky";
    ASSERT_FALSE(scene.cameras.empty());
    // The player's own camera (briefing backdrop) as it stands, then turned every way from
    // every level's spawn.
    EXPECT_EQ(unpainted(scene, scene.cameras[0]), 0) << "the briefing's view";
    double level_share = 1;
    for (const LevelRow& row : level_table()) {
      CameraView cam = scene.cameras[0];
      cam.position = terrain::on_ground(row.player, 1.7f);
      struct Turn {
        float pitch, yaw, roll, fov;
      };
      const Turn turns[] = {{0, 0, 0, 60},      {-10, 90, 0, 60},  {10, 200, 0, 60}, {-35, 45, 25, 60}, {60, 300, 0, 60},
                            {-80, 10, 0, 60},   {89, 0, 0, 60},    {0, 135, 90, 60}, {5, 250, -40, 60}, {0, 30, 180, 60},
                            {-2, 0, 0, sight},  {1, 90, 0, sight}, {3, 180, 10, sight}, {-1, 270, 0, sight}};
      for (const Turn& t : turns) {
        cam.rotation = Quat::euler(t.pitch, t.yaw, t.roll);
        cam.fov = t.fov;
        EXPECT_EQ(unpainted(scene, cam), 0) << row.name << " pitch " << t.pitch << " yaw " << t.yaw << " roll " << t.roll
                                            << " fov " << t.fov;
        if (t.pitch == 0 && t.roll == 0 && t.fov == 60) level_share = std::min(level_share, sky_share(scene, cam));
      }
    }
    // And it pays: looking level, the sky leaves out much of the ground.
    EXPECT_LT(level_share, 0.8);
  }
}

TEST_F(SkyRegionScenes, MainMenuShotsLeaveNoPixelUnpainted) {
  game_->e.open_scene("MainMenu");
  for (int i = 0; i < 30; ++i) game_->e.frame(1.0f / 60);
  const DrawList scene = built();
  ASSERT_TRUE(scene.ground.valid) << "the valley bounds the sky";
  ASSERT_FALSE(scene.cameras.empty());
  for (const char* shot : {"Shot1", "Shot2", "Shot3"}) {
    Object* o = game_->e.find(shot);
    ASSERT_NE(o, nullptr) << shot;
    Camera* c = o->get<Camera>();
    ASSERT_NE(c, nullptr) << shot;
    CameraView cam = scene.cameras[0];
    cam.position = o->position();
    cam.rotation = o->rotation();
    cam.fov = c->field_of_view;
    cam.near_clip = c->near_clip;
    cam.far_clip = c->far_clip;
    EXPECT_EQ(unpainted(scene, cam), 0) << shot;
    EXPECT_LT(sky_share(scene, cam), 0.9) << shot;
    // Turned about from the same spot, and rolled, the bound still holds.
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f})
      for (float roll : {0.0f, 45.0f}) {
        cam.rotation = Quat::euler(5, yaw, roll);
        EXPECT_EQ(unpainted(scene, cam), 0) << shot << " yaw " << yaw << " roll " << roll;
      }
  }
}

}  // namespace
}  // namespace tl
