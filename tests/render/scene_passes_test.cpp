// The 3D passes against answers worked out here: the light on each face, and what the
// cheaper ways of drawing (corner lighting, shared draws, coarse far ground) must not lose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/GlRenderer.h"
#include "render/RenderPass.h"
#include "tests/render/offscreen_gl.h"

namespace tl {
namespace {

constexpr int W = 320, H = 240;

class ScenePassTest : public OffscreenGlTest<ScenePassTest> {
 protected:
  struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // top row first
    const uint8_t* at(int x, int y) const { return &px[static_cast<size_t>((y * w + x) * 4)]; }
  };
  static Picture draw(const DrawList& list) {
    renderer_->render(list, W, H);
    Picture p;
    EXPECT_TRUE(renderer_->read_pixels(p.px, p.w, p.h));
    return p;
  }

  // A camera at the origin looking down +Z over a plain background.
  static CameraView camera() {
    CameraView c;
    c.fov = 60;
    c.near_clip = 0.1f;
    c.far_clip = 200;
    c.clear = ClearMode::Color;
    c.clear_color = Color{0, 0, 0, 1};
    return c;
  }
  // Where a world point lands in the picture (top row first).
  static bool project(const CameraView& c, Vec3 p, int& x, int& y) {
    Mat4 vp = projection_matrix(c.fov, static_cast<float>(W) / static_cast<float>(H), c.near_clip, c.far_clip) *
              view_matrix(c.position, c.rotation);
    float cx = vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3);
    float cy = vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3);
    float cw = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
    if (cw <= 0) return false;
    x = static_cast<int>((cx / cw * 0.5f + 0.5f) * W);
    y = static_cast<int>((0.5f - cy / cw * 0.5f) * H);
    return x >= 0 && x < W && y >= 0 && y < H;
  }
};

// A unit square in the mesh's XY plane, its front (the side the winding points to) towards -Z.
std::shared_ptr<MeshData> square(Color c) {
  auto m = std::make_shared<MeshData>();
  m->positions = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
  m->colors.assign(4, c);
  m->indices = {0, 1, 2, 0, 2, 3};  // shared corners: the upload has to split them per face
  m->recompute_bounds();
  return m;
}

TEST_F(ScenePassTest, FacesAreLitAsTheirOwnPlaneInTheWorldSays) {
  const Color base{0.8f, 0.6f, 0.4f, 1};
  auto sq = square(base);
  struct Case {
    const char* what;
    Mat4 world;
    bool double_sided, unlit;
  };
  auto tilted = [](Vec3 at, Quat turn, Vec3 stretch) {
    // Turned first, then stretched: a stretch across a tilted face turns its normal.
    return Mat4::trs(at, Quat::identity(), stretch) * Mat4::trs({}, turn, Vec3::one());
  };
  const Case cases[] = {
      {"facing the camera", Mat4::trs({-2.4f, 1.0f, 8}, Quat::identity(), {1.4f, 1.4f, 1}), false, false},
      {"tilted towards the light", Mat4::trs({0, 1.0f, 8}, Quat::euler(50, 20, 0), {1.4f, 1.4f, 1}), false, false},
      {"tilted, then stretched unevenly", tilted({2.4f, 1.0f, 8}, Quat::euler(-40, 0, 0), {1.2f, 3.0f, 1}), false, false},
      {"seen from behind, double-sided", Mat4::trs({-2.4f, -1.4f, 8}, Quat::euler(0, 160, 0), {1.4f, 1.4f, 1}), true, false},
      {"mirrored, double-sided", Mat4::trs({0, -1.4f, 8}, Quat::euler(-30, 35, 0), {-1.4f, 1.4f, 1}), true, false},
      {"unlit", Mat4::trs({2.4f, -1.4f, 8}, Quat::euler(30, 0, 0), {1.4f, 1.4f, 1}), false, true},
  };
  DrawList list;
  list.cameras.push_back(camera());
  list.light.direction = Vec3{0.3f, -1, 0.6f};
  list.light.color = Color{1, 0.95f, 0.9f, 1};
  list.light.intensity = 0.9f;
  list.ambient = Color{0.35f, 0.38f, 0.42f, 1};
  auto instance = [&](const Case& c) {
    MeshInstance mi{sq, c.world, {}};
    mi.material.double_sided = c.double_sided;
    mi.material.unlit = c.unlit;
    return mi;
  };
  for (const Case& c : cases) list.meshes.push_back(instance(c));
  // All in one frame, where faces in the same look share draws, and each drawn on its own.
  Picture together = draw(list);
  const Vec3 to_light = (-list.light.direction).normalized();
  for (const Case& c : cases) {
    DrawList alone = list;
    alone.meshes = {instance(c)};
    Picture single = draw(alone);
    // The face's plane from its corners in the world, turned to the viewer.
    Vec3 a = c.world.transform_point({-0.5f, -0.5f, 0}), b = c.world.transform_point({-0.5f, 0.5f, 0});
    Vec3 d = c.world.transform_point({0.5f, 0.5f, 0}), mid = c.world.transform_point({});
    Vec3 n = cross(b - a, d - a).normalized();
    if (dot(n, list.cameras[0].position - mid) < 0) n = n * -1.0f;
    float k[3] = {1, 1, 1};
    if (!c.unlit) {
      float diffuse = std::max(dot(n, to_light), 0.0f) * list.light.intensity;
      k[0] = list.ambient.r + list.light.color.r * diffuse;
      k[1] = list.ambient.g + list.light.color.g * diffuse;
      k[2] = list.ambient.b + list.light.color.b * diffuse;
    }
    const float want[3] = {base.r * k[0], base.g * k[1], base.b * k[2]};
    int x = 0, y = 0;
    ASSERT_TRUE(project(list.cameras[0], mid, x, y)) << c.what;
    for (const Picture* p : {&together, &single})
      for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(p->at(x, y)[ch], std::round(std::min(want[ch], 1.0f) * 255), 3)
            << c.what << (p == &single ? ", on its own" : ", together") << ", channel " << ch;
  }
}

// A small tree: a trunk and a crown, one mesh, many copies.
std::shared_ptr<MeshData> little_tree() {
  auto m = std::make_shared<MeshData>(meshgen::box({0.3f, 1.2f, 0.3f}, Color{0.4f, 0.25f, 0.1f, 1}));
  MeshData crown = meshgen::sphere(0.7f, 6, 4, Color{0.2f, 0.55f, 0.2f, 1});
  auto base = static_cast<uint32_t>(m->positions.size());
  for (size_t i = 0; i < crown.positions.size(); ++i) {
    m->positions.push_back(crown.positions[i] + Vec3{0, 1.1f, 0});
    m->colors.push_back(crown.colors[i]);
  }
  m->normals.clear();
  for (uint32_t i : crown.indices) m->indices.push_back(base + i);
  m->recompute_bounds();
  return m;
}

TEST_F(ScenePassTest, CopiesOfAMeshDrawnTogetherLandWhereSeparateDrawsPutThem) {
  auto tree = little_tree();
  CameraView cam = camera();
  cam.position = {0, 3, -6};
  cam.rotation = Quat::look_rotation(Vec3{0, 0.5f, 6} - cam.position);
  std::vector<Mat4> where;
  for (int i = 0; i < 9; ++i) {
    float x = static_cast<float>(i % 3) * 3 - 3, z = static_cast<float>(i / 3) * 3;
    // Turned and stretched differently, so a copy given another's matrices shows.
    where.push_back(Mat4::trs({x, 0, z}, Quat::euler(0, 40.0f * static_cast<float>(i), 8.0f * static_cast<float>(i % 3)),
                              {1 + 0.15f * static_cast<float>(i % 4), 1 + 0.2f * static_cast<float>(i % 3), 1}));
  }
  auto picture = [&](bool apart, int& calls) {
    DrawList list;
    list.cameras.push_back(cam);
    for (size_t i = 0; i < where.size(); ++i) {
      MeshInstance mi{tree, where[i], {}};
      // A colour off by far less than a step of 8-bit colour: the same picture, but no longer the same look.
      if (apart) mi.material.color.r -= 1e-6f * static_cast<float>(i + 1);
      list.meshes.push_back(mi);
    }
    Picture p = draw(list);
    calls = renderer_->stats().draw_calls;
    return p;
  };
  int together_calls = 0, apart_calls = 0;
  Picture together = picture(false, together_calls), apart = picture(true, apart_calls);
  EXPECT_LT(together_calls, apart_calls) << "the copies should share draws";
  int differ = 0, tree_px = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const uint8_t *a = together.at(x, y), *b = apart.at(x, y);
      tree_px += a[0] + a[1] + a[2] > 0;
      for (int c = 0; c < 3; ++c) differ += std::abs(a[c] - b[c]) > 2;
    }
  EXPECT_GT(tree_px, W * H / 20) << "the trees should be in the picture";
  EXPECT_EQ(differ, 0);
}

// A camera that keeps the picture below it (the rifle's) clears depth only where it can
// draw; whatever it draws must still come out over the nearer world below it, also a
// piece that reaches from behind the eye, and its particles.
TEST_F(ScenePassTest, ACameraOverTheWorldDrawsAllOfItsMeshesOverIt) {
  auto wall = std::make_shared<MeshData>(meshgen::box({40, 40, 0.1f}, Color{0.8f, 0.1f, 0.1f, 1}));
  auto block = std::make_shared<MeshData>(meshgen::box({1, 1, 1}, Color{0.1f, 0.8f, 0.1f, 1}));
  struct Case {
    const char* what;
    Mat4 world;
    Vec3 look_at;  // a point of it in view
  };
  const Case cases[] = {
      {"in the middle", Mat4::trs({0, 0, 6}, Quat::identity(), Vec3::one()), {0, 0, 5.5f}},
      {"at the edge of the view", Mat4::trs({4.2f, -2.6f, 8}, Quat::identity(), Vec3::one()), {3.9f, -2.3f, 7.5f}},
      // A rod from behind the eye out to 6 m, low on the right: only its far part shows.
      {"from behind the eye", Mat4::trs({0.6f, -0.5f, 2}, Quat::identity(), {0.2f, 0.2f, 8}), {0.6f, -0.5f, 1.5f}},
  };
  // The world's camera sees the wall; the one over it (layer 5) keeps the picture below.
  auto wall_and_camera_over = [&] {
    DrawList list;
    CameraView world = camera();
    world.culling_mask = 1u << 0;
    CameraView over = camera();
    over.clear = ClearMode::DepthOnly;
    over.depth = 1;
    over.culling_mask = 1u << 5;
    list.cameras = {world, over};
    MeshInstance w{wall, Mat4::trs({0, 0, 1}, Quat::identity(), Vec3::one()), {}};
    w.material.unlit = true;
    list.meshes = {w};
    return list;
  };
  for (const Case& c : cases) {
    DrawList list = wall_and_camera_over();
    MeshInstance m{block, c.world, {}};
    m.material.unlit = true;
    m.layer = 5;
    list.meshes.push_back(m);
    Picture p = draw(list);
    int x = 0, y = 0;
    ASSERT_TRUE(project(list.cameras[0], c.look_at, x, y)) << c.what;
    EXPECT_GT(p.at(x, y)[1], 150) << c.what << ": the block shows over the wall";
    EXPECT_LT(p.at(x, y)[0], 60) << c.what;
  }
  // Particles of that camera, far from its meshes.
  DrawList list = wall_and_camera_over();
  ParticleBatch b;
  b.layer = 5;
  b.texture = 0;
  b.particles.push_back({{-2.5f, 1.5f, 6}, 1.5f, Color{0.1f, 0.1f, 0.9f, 1}});
  list.particles.push_back(b);
  Picture p = draw(list);
  int x = 0, y = 0;
  ASSERT_TRUE(project(list.cameras[0], {-2.5f, 1.5f, 6}, x, y));
  EXPECT_GT(p.at(x, y)[2], 150) << "the particle shows over the wall";
}

// A camera drawn later that paints all of its viewport hides what an earlier one would
// draw there, which so skips it; everywhere else, and under later cameras that keep what
// is below them or are drawn first, the earlier camera's picture must stay whole.
TEST_F(ScenePassTest, CamerasLeaveOutOnlyWhatALaterCameraPaintsOver) {
  auto wall = std::make_shared<MeshData>(meshgen::box({40, 40, 0.1f}, Color{0.9f, 0.1f, 0.1f, 1}));
  struct Case {
    const char* what;
    ClearMode inset_clear;
    float inset_depth;
    bool inset_first_in_list;
    bool inset_shows;  // its blue, else the wall's red inside its viewport
  };
  const Case cases[] = {
      {"drawn later, clearing to a colour", ClearMode::Color, 1, false, true},
      {"drawn later, with a sky", ClearMode::Sky, 1, false, true},
      {"drawn later, keeping what is below", ClearMode::DepthOnly, 1, false, false},
      {"drawn first by its depth", ClearMode::Color, -1, false, false},
      {"drawn first, at the same depth but earlier in the list", ClearMode::Color, 0, true, false},
  };
  for (const Case& c : cases) {
    CameraView main = camera();
    CameraView inset = camera();
    inset.clear = c.inset_clear;
    inset.clear_color = Color{0.1f, 0.1f, 0.9f, 1};
    inset.depth = c.inset_depth;
    inset.viewport_x = inset.viewport_y = 0.3f;
    inset.viewport_w = inset.viewport_h = 0.4f;
    inset.culling_mask = 1u << 5;  // sees nothing but its background
    DrawList list;
    list.sky.top = list.sky.horizon = list.sky.ground = inset.clear_color;
    list.sky.clouds = 0;
    list.cameras = c.inset_first_in_list ? std::vector<CameraView>{inset, main} : std::vector<CameraView>{main, inset};
    MeshInstance w{wall, Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one()), {}};
    w.material.unlit = true;
    list.meshes = {w};
    Picture p = draw(list);
    // Inside the inset, and the pixels just round it (top row first in the picture).
    const int x0 = static_cast<int>(std::lround(0.3f * W)), x1 = static_cast<int>(std::lround(0.7f * W));
    const int y0 = H - static_cast<int>(std::lround(0.7f * H)), y1 = H - static_cast<int>(std::lround(0.3f * H));
    const uint8_t* mid = p.at((x0 + x1) / 2, (y0 + y1) / 2);
    if (c.inset_shows) {
      EXPECT_GT(mid[2], 180) << c.what;
      EXPECT_LT(mid[0], 60) << c.what;
    } else {
      EXPECT_GT(mid[0], 180) << c.what << ": the wall shows inside the inset's viewport";
    }
    for (auto [x, y] : {std::pair{x0 - 1, (y0 + y1) / 2}, std::pair{x1, (y0 + y1) / 2}, std::pair{(x0 + x1) / 2, y0 - 1},
                        std::pair{(x0 + x1) / 2, y1}})
      EXPECT_GT(p.at(x, y)[0], 180) << c.what << ": the wall next to the inset at " << x << "," << y;
  }
}

// A camera that leaves part of the frame to the background finds the frame's depth cleared
// for it; frame after frame, what it drew before must never hide what it draws now, nor
// may a camera over another find the first one's depth.
TEST_F(ScenePassTest, EachFrameStartsFromClearedDepthWhateverTheCamerasCover) {
  auto near_wall = std::make_shared<MeshData>(meshgen::box({40, 40, 0.1f}, Color{0.9f, 0.1f, 0.1f, 1}));
  auto far_block = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, Color{0.1f, 0.9f, 0.1f, 1}));
  struct Case {
    const char* what;
    ClearMode clear;
    float x, w;     // viewport
    bool second;    // a full-frame camera drawn first, below this one
  };
  const Case cases[] = {
      {"a sky camera in part of the frame", ClearMode::Sky, 0.2f, 0.6f, false},
      {"a colour camera in part of the frame", ClearMode::Color, 0.2f, 0.6f, false},
      {"a camera keeping what is below, over the whole frame", ClearMode::DepthOnly, 0, 1, false},
      {"a sky camera over the whole frame", ClearMode::Sky, 0, 1, false},
      {"a sky camera in part of the frame, over another camera", ClearMode::Sky, 0.2f, 0.6f, true},
  };
  for (const Case& c : cases) {
    CameraView cam = camera();
    cam.clear = c.clear;
    cam.viewport_x = c.x;
    cam.viewport_w = c.w;
    cam.depth = 1;
    cam.culling_mask = 1u << 3;
    CameraView below = camera();
    below.culling_mask = 1u << 4;  // draws the near wall into its own depth
    auto frame = [&](bool wall) {
      DrawList list;
      list.sky.clouds = 0;
      list.cameras = c.second ? std::vector<CameraView>{below, cam} : std::vector<CameraView>{cam};
      MeshInstance w{near_wall, Mat4::trs({0, 0, 1}, Quat::identity(), Vec3::one()), {}};
      w.material.unlit = true;
      w.layer = c.second ? 4 : 3;
      MeshInstance b{far_block, Mat4::trs({0, 0, 20}, Quat::identity(), Vec3::one()), {}};
      b.material.unlit = true;
      b.layer = 3;
      if (wall) list.meshes = {w};
      else list.meshes = {b, w};
      if (!c.second && !wall) list.meshes = {b};
      return draw(list);
    };
    frame(true);  // leaves near depth all over the camera's view
    Picture p = frame(false);
    int x = 0, y = 0;
    ASSERT_TRUE(project(cam, {0, 0, 19}, x, y)) << c.what;
    EXPECT_GT(p.at(x, y)[1], 180) << c.what << ": the far block shows";
    EXPECT_LT(p.at(x, y)[0], 60) << c.what;
  }
}

}  // namespace
}  // namespace tl
