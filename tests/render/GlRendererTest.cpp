#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstring>
#include <new>
#include <cstdlib>
#include <memory>

#include "render/GlRenderer.h"
#include "render/Screenshot.h"
#include "render/Window.h"
#include "tests/render/offscreen_gl.h"

namespace tl {
namespace {

constexpr int W = 320, H = 240;

struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* at(int x, int y) const { return &px[static_cast<size_t>((y * w + x) * 4)]; }
  float lum(int x, int y) const {
    const uint8_t* p = at(x, y);
    return (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) / 255.0f;
  }
  float mean_lum(int x0, int y0, int x1, int y1) const {
    double s = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) s += lum(x, y);
    return static_cast<float>(s / ((x1 - x0) * (y1 - y0)));
  }
  float variance() const {
    float m = mean_lum(0, 0, w, h);
    double s = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s += (lum(x, y) - m) * (lum(x, y) - m);
    return static_cast<float>(s / (w * h));
  }
  float mean_abs_diff(const Frame& o) const {
    double s = 0;
    for (size_t i = 0; i < px.size(); ++i) s += std::abs(int(px[i]) - int(o.px[i]));
    return static_cast<float>(s / static_cast<double>(px.size()) / 255.0);
  }
  // Fraction of pixels in the rect whose red channel passes half.
  float lit_fraction(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y)[0] > 127;
    return static_cast<float>(n) / static_cast<float>((x1 - x0) * (y1 - y0));
  }
  // Sum of squared neighbour differences: what blurring takes away.
  float edge_energy() const {
    double s = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 1; x < w; ++x) s += (lum(x, y) - lum(x - 1, y)) * (lum(x, y) - lum(x - 1, y));
    return static_cast<float>(s);
  }
};

// A mesh constructed in the same storage every time, freed without freeing the storage: a new
// mesh then lives where the old one did, as the heap may arrange at any time.
alignas(MeshData) unsigned char g_spot[sizeof(MeshData)];
std::shared_ptr<MeshData> mesh_in_spot(MeshData m) {
  return std::shared_ptr<MeshData>(new (g_spot) MeshData(std::move(m)), [](MeshData* p) { p->~MeshData(); });
}

class RendererTest : public OffscreenGlTest<RendererTest> {
 protected:

  static Frame frame(const DrawList& list, int w = W, int h = H) {
    renderer_->render(list, w, h);
    Frame f;
    EXPECT_TRUE(renderer_->read_pixels(f.px, f.w, f.h));
    return f;
  }

  static CameraView look(Vec3 from, Vec3 at) {
    CameraView c;
    c.position = from;
    c.rotation = Quat::look_rotation(at - from);
    c.fov = 60;
    c.far_clip = 500;
    return c;
  }

  // Hilly ground, a box standing on it, sky and fog.
  struct Scene {
    std::shared_ptr<MeshData> ground = std::make_shared<MeshData>(meshgen::grid(
        200, 200, 40, 40, [](float x, float z) { return 1.5f * std::sin(x * 0.1f) * std::cos(z * 0.13f); },
        [](Vec3 p, Vec3) { return Color{0.35f, 0.55f + 0.05f * p.y, 0.3f, 1}; }));
    std::shared_ptr<MeshData> box = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, Color{0.85f, 0.4f, 0.2f, 1}));
    DrawList list(const CameraView& cam) const {
      DrawList d;
      d.cameras.push_back(cam);
      d.meshes.push_back({ground, Mat4{}, {}});
      MeshInstance b{box, Mat4::trs({0, 1.5f, 0}, Quat::euler(0, 30, 0), Vec3::one()), {}};
      d.meshes.push_back(b);
      d.fog.mode = FogMode::Linear;
      d.fog.start = 20;
      d.fog.end = 120;
      return d;
    }
  };

};

TEST_F(RendererTest, SceneRendersToPngAndFollowsTheCamera) {
  Scene s;
  Frame a = frame(s.list(look({0, 3, -8}, {0, 1, 0})));
  EXPECT_GT(a.variance(), 0.002f) << "blank frame";
  // The box is in the middle of the picture, lit and not the sky's colour.
  const uint8_t* mid = a.at(W / 2, H / 2 + 10);
  EXPECT_GT(mid[0], mid[2] + 40) << "box colour expected at the centre";

  Frame b = frame(s.list(look({30, 8, 30}, {-40, 0, 10})));
  EXPECT_GT(b.variance(), 0.002f);
  EXPECT_GT(a.mean_abs_diff(b), 0.03f);

  std::string path = ::testing::TempDir() + "/tl_render_scene.png";
  std::string err;
  renderer_->render(s.list(look({0, 3, -8}, {0, 1, 0})), W, H);
  ASSERT_TRUE(save_screenshot(*renderer_, path, &err)) << err;
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, W);
  EXPECT_EQ(h, H);
  // Top row first: the sky is at the top of the file, the ground at the bottom.
  EXPECT_EQ(0, std::memcmp(png, a.px.data(), a.px.size()));
  EXPECT_GT(png[2], png[(static_cast<size_t>((H - 1) * W)) * 4 + 2]);
  stbi_image_free(png);

  EXPECT_FALSE(save_screenshot(*renderer_, "/nonexistent-dir/x.png", &err));
  EXPECT_NE(err.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST_F(RendererTest, FogAndSkyControlsShowInThePicture) {
  Scene s;
  CameraView cam = look({0, 3, -8}, {0, 3, 10});
  DrawList base = s.list(cam);
  Frame plain = frame(base);

  DrawList foggy = base;
  foggy.fog = {FogMode::Exponential, Color{1, 0, 1, 1}, 0.2f};
  Frame f = frame(foggy);
  const uint8_t* g = f.at(W / 2, H - 5);  // ground a few metres away: mostly fog
  EXPECT_GT(g[0], 150);
  EXPECT_GT(g[2], 150);
  EXPECT_LT(g[1], 100);

  DrawList bright = base;
  bright.sky.exposure = 3;  // a lightning flash
  EXPECT_GT(frame(bright).mean_lum(0, 0, W, H / 3), plain.mean_lum(0, 0, W, H / 3) + 0.1f);

  DrawList turned = base;
  turned.sky.clouds = 0.8f;
  Frame c0 = frame(turned);
  turned.sky.rotation = 40;
  Frame c1 = frame(turned);
  EXPECT_GT(c0.mean_abs_diff(c1), 0.003f) << "rotation moves the clouds";
}

TEST_F(RendererTest, CamerasDrawInDepthOrderInsideTheirViewports) {
  struct Case {
    float red_depth, blue_depth;
    bool right_half_blue;
  };
  for (const Case& c : {Case{0, 1, true}, Case{1, 0, false}}) {
    DrawList d;
    CameraView red;
    red.clear = ClearMode::Color;
    red.clear_color = Color::red();
    red.depth = c.red_depth;
    CameraView blue = red;
    blue.clear_color = {0, 0, 1, 1};
    blue.depth = c.blue_depth;
    blue.viewport_x = 0.5f;
    blue.viewport_w = 0.5f;
    d.cameras = {blue, red};
    Frame f = frame(d);
    EXPECT_EQ(f.at(10, 10)[0], 255);
    EXPECT_EQ(f.at(W - 10, 10)[2], c.right_half_blue ? 255 : 0);
  }
}

TEST_F(RendererTest, FillsCoverTheirShareOfTheRect) {
  struct Case {
    FillMode mode;
    FillOrigin origin;
    bool clockwise;
    float amount;
    // Expected lit share of each quadrant: top-left, top-right, bottom-left, bottom-right.
    float tl, tr, bl, br;
  };
  const Case cases[] = {
      {FillMode::Horizontal, FillOrigin::Left, true, 0.5f, 1, 0, 1, 0},
      {FillMode::Horizontal, FillOrigin::Right, true, 0.5f, 0, 1, 0, 1},
      {FillMode::Vertical, FillOrigin::Bottom, true, 0.5f, 0, 0, 1, 1},
      {FillMode::Radial360, FillOrigin::Top, true, 0.5f, 0, 1, 0, 1},
      {FillMode::Radial360, FillOrigin::Top, false, 0.5f, 1, 0, 1, 0},
      {FillMode::Radial360, FillOrigin::Top, true, 0.25f, 0, 1, 0, 0},
      {FillMode::Radial360, FillOrigin::Bottom, true, 0.5f, 1, 0, 1, 0},
      {FillMode::Radial360, FillOrigin::Left, true, 0.75f, 1, 1, 0, 1},
      {FillMode::Horizontal, FillOrigin::Left, true, 0.0f, 0, 0, 0, 0},
      {FillMode::Radial360, FillOrigin::Top, true, 1.0f, 1, 1, 1, 1},
  };
  const int x0 = 60, y0 = 20, s = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " origin " << int(c.origin) << " cw " << c.clockwise << " amount " << c.amount);
    DrawList d;
    UiQuad& q = d.quad({float(x0), float(y0), float(s), float(s)}, Color::white());
    q.fill = c.mode;
    q.fill_origin = c.origin;
    q.fill_clockwise = c.clockwise;
    q.fill_amount = c.amount;
    Frame f = frame(d);
    int h = s / 2;
    EXPECT_NEAR(f.lit_fraction(x0, y0, x0 + h, y0 + h), c.tl, 0.03f);
    EXPECT_NEAR(f.lit_fraction(x0 + h, y0, x0 + s, y0 + h), c.tr, 0.03f);
    EXPECT_NEAR(f.lit_fraction(x0, y0 + h, x0 + h, y0 + s), c.bl, 0.03f);
    EXPECT_NEAR(f.lit_fraction(x0 + h, y0 + h, x0 + s, y0 + s), c.br, 0.03f);
    EXPECT_EQ(f.lit_fraction(0, 0, x0, H), 0.0f) << "drawn outside its rect";
  }
}

TEST_F(RendererTest, RichTextIsDrawnInsideItsRect) {
  auto draw = [&](const std::string& text) {
    DrawList d;
    d.text({20, 20, 200, 80}, text, 20);
    return frame(d);
  };
  Frame big = draw("<size=35>42%</size>");
  Frame small = draw("42%");
  float lit_big = big.lit_fraction(20, 20, 220, 100), lit_small = small.lit_fraction(20, 20, 220, 100);
  EXPECT_GT(lit_small, 0.005f) << "no text drawn";
  EXPECT_GT(lit_big, lit_small * 2) << "the size tag was not honoured";
  EXPECT_EQ(big.lit_fraction(0, 110, W, H), 0.0f);
  EXPECT_EQ(big.lit_fraction(230, 0, W, H), 0.0f);

  // Two texts needing new glyphs in the same frame both show in that frame.
  DrawList d;
  d.text({20, 120, 280, 50}, "Wolf", 31);
  d.text({20, 180, 280, 50}, "Bear", 29);
  Frame both = frame(d);
  EXPECT_GT(both.lit_fraction(20, 120, 300, 170), 0.01f);
  EXPECT_GT(both.lit_fraction(20, 180, 300, 230), 0.01f);
}

TEST_F(RendererTest, ClipRectsCutInterfaceDrawing) {
  DrawList d;
  d.push_clip({0, 0, 100, 100});
  d.quad({50, 50, 200, 100});
  d.push_clip({80, 0, 100, 300});  // intersected with the outer clip: 80..100
  d.quad({0, 160, 300, 40});
  d.pop_clip();
  d.pop_clip();
  d.quad({0, 210, 30, 30});
  Frame f = frame(d);
  EXPECT_NEAR(f.lit_fraction(50, 50, 100, 100), 1, 0.01f);
  EXPECT_EQ(f.lit_fraction(100, 50, 250, 150), 0.0f);
  EXPECT_EQ(f.lit_fraction(0, 160, W, 200), 0.0f) << "inner clip lies outside the outer one";
  EXPECT_NEAR(f.lit_fraction(0, 210, 30, 240), 1, 0.01f) << "clip not popped";
}

TEST_F(RendererTest, PostEffectsChangeThePictureAsIntended) {
  Scene s;
  CameraView cam = look({0, 3, -8}, {0, 1, 0});
  DrawList d = s.list(cam);
  d.meshes[1].material.emissive = true;
  Frame plain = frame(d);
  int bx = W / 2, by = H / 2 + 10;        // the box
  int gx = W / 2, gy = H - 10;            // ground in front of it

  {  // thermal: the world goes dark, the hot box glows
    DrawList t = d;
    t.cameras[0].effects.thermal = true;
    Frame f = frame(t);
    EXPECT_LT(f.lum(gx, gy), plain.lum(gx, gy) * 0.6f);
    EXPECT_LT(f.lum(gx, gy), 0.2f);
    EXPECT_GT(f.lum(bx, by), 0.75f);
    EXPECT_LT(f.mean_lum(0, 0, W, H / 4), 0.2f) << "the sky stays dark too";
  }
  {  // outline: a rim of the outline colour appears around the flagged mesh only
    DrawList o = d;
    o.meshes[1].outline = true;
    o.cameras[0].effects.outline = true;
    o.cameras[0].effects.outline_color = {0, 1, 0, 1};
    o.cameras[0].effects.outline_width = 3;
    auto green = [](const Frame& f) {
      int n = 0;
      for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) n += f.at(x, y)[1] > 240 && f.at(x, y)[0] < 30 && f.at(x, y)[2] < 30;
      return n;
    };
    EXPECT_EQ(green(plain), 0);
    EXPECT_GT(green(frame(o)), 60);
  }
  {  // tint: a red tint at full strength removes green and blue
    DrawList t = d;
    t.cameras[0].effects.tint = Color::red();
    t.cameras[0].effects.tint_strength = 1;
    Frame f = frame(t);
    EXPECT_LT(f.at(W / 2, 5)[2], 5);
    EXPECT_GT(f.at(W / 2, 5)[0], 100);
  }
  {  // radial blur softens edges, more at the rim than at the centre
    DrawList b = d;
    b.cameras[0].effects.radial_blur = 0.6f;
    Frame f = frame(b);
    EXPECT_LT(f.edge_energy(), plain.edge_energy() * 0.9f);
    EXPECT_LT(f.mean_abs_diff(plain), 0.1f);
    // Blur and thermal together still show the hot box.
    b.cameras[0].effects.thermal = true;
    EXPECT_GT(frame(b).lum(bx, by), 0.6f);
  }
}

// The radial blur stretches what it sees away from its centre (each pixel averages the
// picture on its way to the centre), leaves the centre sharp and stays in its viewport,
// wherever the centre and the viewport are.
TEST_F(RendererTest, RadialBlurStreaksAwayFromItsSharpCentre) {
  auto cube = [](float size) { return std::make_shared<MeshData>(meshgen::box({size, size, size}, Color::white())); };
  auto dot = cube(0.6f), middle = cube(0.2f);
  struct Case {
    const char* name;
    float vx, vw;        // viewport across
    Vec2 centre;         // in the viewport
    Vec3 dot_at;         // a small bright cube away from the centre
  };
  const Case cases[] = {
      {"full view", 0, 1, {0.5f, 0.5f}, {3, 0.5f, 0}},
      {"centre off to a corner", 0, 1, {0.3f, 0.7f}, {2, -1.5f, 0}},
      {"left half of the screen", 0, 0.5f, {0.5f, 0.5f}, {-1.5f, -2, 0}},
      {"a viewport on odd pixels", 0.31f, 0.47f, {0.5f, 0.5f}, {-1.5f, -2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CameraView cam = look({0, 0, -10}, {0, 0, 0});
    cam.viewport_x = c.vx;
    cam.viewport_w = c.vw;
    cam.clear = ClearMode::Color;
    cam.clear_color = Color::black();
    DrawList d;
    d.background = {0, 0, 1, 1};
    d.cameras.push_back(cam);
    auto put = [&](const std::shared_ptr<MeshData>& m, Vec3 at) {
      MeshInstance mi{m, Mat4::trs(at, Quat{}, Vec3::one()), {}};
      mi.material.unlit = true;
      d.meshes.push_back(mi);
    };
    put(dot, c.dot_at);
    // The blur's centre in image pixels (rows from the top); a small cube placed on it.
    const float vx0 = c.vx * W, vw = c.vw * W;
    const Vec2 centre{vx0 + c.centre.x * vw, H - c.centre.y * H};
    {
      Vec3 ray = cam.rotation * Vec3{(2 * c.centre.x - 1) * std::tan(30 * kDeg2Rad) * vw / H,
                                     (2 * c.centre.y - 1) * std::tan(30 * kDeg2Rad), 1};
      put(middle, cam.position + ray * (10 / ray.z));
    }
    Frame plain = frame(d);
    d.cameras[0].effects.radial_blur = 1;
    d.cameras[0].effects.blur_center = c.centre;
    Frame f = frame(d);

    // Where the dot is, from the sharp picture: the bright pixels away from the centre.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (plain.lum(x, y) > 0.5f && std::hypot(x - centre.x, y - centre.y) > 20) sx += x, sy += y, ++n;
    ASSERT_GT(n, 20) << "the dot is not in view";
    const Vec2 at{static_cast<float>(sx / n), static_cast<float>(sy / n)};
    const float half = std::sqrt(static_cast<float>(n)) * 0.5f;
    const Vec2 out = (at - centre) * (1 / (at - centre).length()), side{-out.y, out.x};
    auto band = [&](const Frame& fr, Vec2 dir) {  // mean brightness 4..10 pixels past the dot's edge
      float s = 0;
      for (int k = 4; k <= 10; ++k) {
        Vec2 p = at + dir * (half + static_cast<float>(k));
        s += fr.lum(std::clamp(static_cast<int>(p.x), 0, W - 1), std::clamp(static_cast<int>(p.y), 0, H - 1));
      }
      return s / 7;
    };
    EXPECT_GT(band(f, out), 0.2f) << "no streak away from the centre";
    EXPECT_LT(band(f, out * -1), 0.03f) << "streak towards the centre";
    EXPECT_LT(band(f, side), 0.03f);
    EXPECT_LT(band(f, side * -1), 0.03f);
    // The middle keeps most of its edges: a blur at the centre would take them away.
    auto edges = [&](const Frame& fr) {
      float e = 0;
      for (int y = -8; y < 8; ++y)
        for (int x = -8; x < 8; ++x) {
          int px = static_cast<int>(centre.x) + x, py = static_cast<int>(centre.y) + y;
          float dx = fr.lum(px + 1, py) - fr.lum(px, py), dy = fr.lum(px, py + 1) - fr.lum(px, py);
          e += dx * dx + dy * dy;
        }
      return e;
    };
    EXPECT_GT(edges(f), edges(plain) * 0.4f) << "the centre is blurred";
    // Outside its viewport nothing changes.
    const long left = std::lround(c.vx * W), right = std::lround((c.vx + c.vw) * W);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (x >= left && x < right) continue;
        ASSERT_EQ(f.at(x, y)[2], plain.at(x, y)[2]) << x << "," << y;
      }
  }
}

// The outline is drawn only around where outlined meshes are on screen: it must still
// close all the way round a mesh however that mesh is placed, and cost no pass when none
// is in view.
// A box that one bone carries whole: where it is drawn follows the bone, not the object.
// With two bones, the second carries its top and the first its bottom.
std::shared_ptr<MeshData> boned_box(Color c, int bones = 1) {
  auto box = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, c));
  auto skeleton = std::make_shared<MeshSkeleton>();
  skeleton->bone_paths = {"Body", "Top"};
  skeleton->inverse_bind = {Mat4{}, Mat4{}};
  skeleton->bone_paths.resize(static_cast<size_t>(bones));
  skeleton->inverse_bind.resize(static_cast<size_t>(bones));
  box->skeleton = skeleton;
  for (const Vec3& p : box->positions) {
    box->bone_indices.push_back({static_cast<uint8_t>(bones > 1 && p.y > 0 ? 1 : 0), 0, 0, 0});
    box->bone_weights.push_back({1, 0, 0, 0});
  }
  return box;
}

TEST_F(RendererTest, OutlinesCloseRoundTheirMeshWhereverItIs) {
  auto red_box = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, Color::red()));
  auto skinned_box = boned_box(Color::red()), stretched = boned_box(Color::red(), 2);
  struct Case {
    const char* name;
    CameraView cam;
    Mat4 placed;        // the box's object
    bool skinned;
    Mat4 bone;          // skinned: mesh space to world
    Mat4 top_bone;      // skinned: the second bone, when it has one
    bool two_bones = false;
  };
  auto from_front = [&] { return look({0, 0, -7}, {0, 0, 0}); };
  CameraView corner = from_front();
  corner.viewport_x = corner.viewport_y = 0.5f;
  corner.viewport_w = corner.viewport_h = 0.5f;
  const Case cases[] = {
      {"in front", from_front(), Mat4::trs({0.5f, 0, 0}, Quat::euler(0, 30, 0), Vec3::one()), false, {}, {}, false},
      {"a bar from behind the camera to far ahead", from_front(), Mat4::trs({1.6f, -1.1f, -4}, Quat{}, {0.3f, 0.3f, 12}),
       false, {}, {}, false},
      {"in a corner viewport", corner, Mat4{}, false, {}, {}, false},
      {"skinned, carried by its bone", from_front(), Mat4{}, true, Mat4::trs({-2.5f, 0.8f, 0}, Quat::euler(0, 20, 0), Vec3::one()), {}, false},
      {"skinned, stretched between two bones", from_front(), Mat4{}, true, Mat4::trs({-1.5f, -1.5f, 0}, Quat{}, Vec3::one()),
       Mat4::trs({1.5f, 1.2f, 0}, Quat::euler(0, 0, 25), Vec3::one()), true},
  };
  auto is = [](const uint8_t* p, int r, int g) { return (r ? p[0] > 200 : p[0] < 60) && (g ? p[1] > 200 : p[1] < 60) && p[2] < 60; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    d.cameras.push_back(c.cam);
    d.cameras[0].clear = ClearMode::Color;
    d.cameras[0].clear_color = {0, 0, 1, 1};
    if (c.skinned) {
      SkinnedInstance si;
      si.mesh = c.two_bones ? stretched : skinned_box;
      si.world = c.placed;
      si.bones = {c.bone};
      if (c.two_bones) si.bones.push_back(c.top_bone);
      si.unlit = true;
      si.outline = true;
      d.skinned.push_back(si);
    } else {
      MeshInstance mi{red_box, c.placed, {}};
      mi.material.unlit = true;
      mi.material.double_sided = true;
      mi.outline = true;
      d.meshes.push_back(mi);
    }
    d.cameras[0].effects.outline = true;
    d.cameras[0].effects.outline_color = {0, 1, 0, 1};
    d.cameras[0].effects.outline_width = 3;
    Frame f = frame(d);
    // The camera's viewport in image rows (top first).
    const int x0 = static_cast<int>(c.cam.viewport_x * W), x1 = static_cast<int>((c.cam.viewport_x + c.cam.viewport_w) * W);
    const int y0 = H - static_cast<int>((c.cam.viewport_y + c.cam.viewport_h) * H), y1 = H - static_cast<int>(c.cam.viewport_y * H);
    // Two pixels out from the box's first and last pixel on every row and column there is rim.
    int checked = 0, open = 0, red = 0;
    auto check = [&](int x, int y) {
      if (x < x0 || x >= x1 || y < y0 || y >= y1) return;
      ++checked;
      open += !is(f.at(x, y), 0, 1);
    };
    for (int y = y0; y < y1; ++y) {
      int lo = x1, hi = -1;
      for (int x = x0; x < x1; ++x)
        if (is(f.at(x, y), 1, 0)) lo = std::min(lo, x), hi = std::max(hi, x), ++red;
      if (hi >= 0) check(lo - 2, y), check(hi + 2, y);
    }
    for (int x = x0; x < x1; ++x) {
      int lo = y1, hi = -1;
      for (int y = y0; y < y1; ++y)
        if (is(f.at(x, y), 1, 0)) lo = std::min(lo, y), hi = std::max(hi, y);
      if (hi >= 0) check(x, lo - 2), check(x, hi + 2);
    }
    EXPECT_GT(red, 200) << "the box is not in view";
    EXPECT_GT(checked, 60);
    EXPECT_LE(open, checked / 20) << "the rim is open on " << open << " of " << checked << " sides of rows and columns";
  }

  // With its outlined mesh behind the camera, an outlining camera draws what a plain one does.
  DrawList d;
  d.cameras.push_back(look({0, 0, -7}, {0, 0, -20}));
  d.meshes.push_back({red_box, Mat4{}, {}});
  d.meshes.back().outline = true;
  frame(d);
  const int plain_calls = renderer_->stats().draw_calls;
  d.cameras[0].effects.outline = true;
  frame(d);
  EXPECT_EQ(renderer_->stats().draw_calls, plain_calls);
}

// The thermal grade reads the heat only round hot meshes: hot bodies still glow with their
// halo, wherever they are drawn, and the rest of the view is the dark thermal world.
TEST_F(RendererTest, ThermalLightsHotBodiesAndTheirHaloWhereverTheyAre) {
  auto box = std::make_shared<MeshData>(meshgen::box({2, 2, 2}, Color{0.5f, 0.5f, 0.5f, 1}));
  auto skinned = boned_box(Color{0.5f, 0.5f, 0.5f, 1});
  struct Case {
    const char* name;
    bool skinned;
    Mat4 placed;  // skinned: its bone
    float vx;     // the viewport's left edge; it is half the screen wide then
  };
  const Case cases[] = {
      {"in front", false, Mat4::trs({0.5f, 0, 0}, Quat{}, Vec3::one()), 0},
      {"skinned, carried by its bone", true, Mat4::trs({-2.5f, 0.8f, 0}, Quat{}, Vec3::one()), 0},
      {"in the right half of the screen", false, Mat4::trs({-1, -0.5f, 0}, Quat{}, Vec3::one()), 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    d.cameras.push_back(look({0, 0, -9}, {0, 0, 0}));
    d.cameras[0].clear = ClearMode::Color;
    d.cameras[0].clear_color = {0.6f, 0.7f, 0.8f, 1};
    if (c.vx > 0) {
      d.cameras[0].viewport_x = c.vx;
      d.cameras[0].viewport_w = 0.5f;
    }
    d.cameras[0].effects.thermal = true;
    if (c.skinned) {
      SkinnedInstance si;
      si.mesh = skinned;
      si.bones = {c.placed};
      si.unlit = si.emissive = true;
      d.skinned.push_back(si);
    } else {
      MeshInstance mi{box, c.placed, {}};
      mi.material.unlit = mi.material.emissive = true;
      d.meshes.push_back(mi);
    }
    Frame f = frame(d);
    const int x0 = static_cast<int>(c.vx * W), x1 = W;
    int hot = 0, rows = 0, lit = 0, y_lo = H, y_hi = -1;
    for (int y = 0; y < H; ++y)
      for (int x = x0; x < x1; ++x)
        if (f.lum(x, y) > 0.6f) ++hot, y_lo = std::min(y_lo, y), y_hi = std::max(y_hi, y);
    ASSERT_GT(hot, 300) << "the hot body does not glow";
    // Across the middle rows of the body, the halo shows 4 pixels out on both sides and is
    // gone 12 pixels out.
    for (int y = y_lo + (y_hi - y_lo) / 3; y < y_hi - (y_hi - y_lo) / 3; ++y) {
      int lo = x1, hi = -1;
      for (int x = x0; x < x1; ++x)
        if (f.lum(x, y) > 0.6f) lo = std::min(lo, x), hi = std::max(hi, x);
      if (lo - 12 < x0 || hi + 12 >= x1) continue;
      ++rows;
      lit += f.at(lo - 4, y)[0] > f.at(lo - 12, y)[0] + 40 && f.at(hi + 4, y)[0] > f.at(hi + 12, y)[0] + 40;
    }
    EXPECT_GT(rows, 10);
    EXPECT_GE(lit, rows * 9 / 10) << "the halo is cut on " << rows - lit << " of " << rows << " rows";
    EXPECT_LT(f.mean_lum(x0, 0, x0 + 20, 20), 0.2f) << "the world away from the body is not dark";
  }
}

// A mesh too big to draw whole (a level's ground) is drawn in pieces culled one by one:
// the part in view is drawn without holes, however the mesh is placed, and far fewer
// triangles go to the GPU than the mesh has.
TEST_F(RendererTest, BigMeshesDrawOnlyTheirPiecesInViewWithoutHoles) {
  auto ground = std::make_shared<MeshData>(meshgen::grid(400, 400, 120, 120, {}, [](Vec3, Vec3) { return Color{1, 0, 0, 1}; }));
  const int total = static_cast<int>(ground->triangle_count());
  struct Case {
    const char* name;
    Mat4 placed;
    CameraView cam;
    int y0;           // rows from here down must be all ground
    float most_drawn;  // of the mesh's triangles
  };
  auto down = [](Vec3 from) {
    CameraView c;
    c.position = from;
    c.rotation = Quat::euler(90, 0, 0);
    c.far_clip = 500;
    return c;
  };
  const Case cases[] = {
      {"looking down on its middle", Mat4{}, down({0, 30, 0}), 0, 0.3f},
      {"looking down near a corner", Mat4{}, down({-180, 25, 170}), 0, 0.1f},
      {"from its edge over the ground", Mat4{}, look({0, 2, -199}, {0, 0, 0}), H / 2 + 10, 0.95f},
      {"turned, moved far and scaled", Mat4::trs({600, -1, 600}, Quat::euler(0, 37, 0), {0.5f, 0.5f, 0.5f}),
       down({640, 25, 610}), 0, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    d.cameras.push_back(c.cam);
    d.cameras.back().clear = ClearMode::Color;
    d.cameras.back().clear_color = {0, 0, 1, 1};
    MeshInstance mi{ground, c.placed, {}};
    mi.material.unlit = true;
    mi.material.double_sided = true;
    d.meshes.push_back(mi);
    Frame f = frame(d);
    EXPECT_FLOAT_EQ(f.lit_fraction(0, c.y0, W, H), 1.0f);
    EXPECT_GT(renderer_->stats().triangles, 0);
    EXPECT_LE(renderer_->stats().triangles, static_cast<int>(c.most_drawn * static_cast<float>(total)));
  }
}

TEST_F(RendererTest, MeshesReuploadWhenTheyChangeOrAreReplaced) {
  auto mesh = std::make_shared<MeshData>(meshgen::box({4, 4, 4}, Color::red()));
  DrawList d;
  CameraView cam = look({0, 0, -6}, {0, 0, 0});
  cam.clear = ClearMode::Color;
  d.cameras.push_back(cam);
  MeshInstance mi;
  mi.mesh = mesh;
  mi.material.unlit = true;
  d.meshes.push_back(mi);
  EXPECT_EQ(frame(d).at(W / 2, H / 2)[0], 255);
  EXPECT_EQ(renderer_->stats().mesh_uploads, 1);
  frame(d);
  EXPECT_EQ(renderer_->stats().mesh_uploads, 0) << "unchanged meshes stay uploaded";

  *mesh = meshgen::recolored(*mesh, {0, 0, 1, 1});
  Frame f = frame(d);
  EXPECT_EQ(f.at(W / 2, H / 2)[2], 255);
  EXPECT_EQ(f.at(W / 2, H / 2)[0], 0);

  // A different mesh that happens to live where a freed one did must not draw the old one.
  auto first = mesh_in_spot(meshgen::box({4, 4, 4}, Color::green()));
  d.meshes[0].mesh = first;
  EXPECT_EQ(frame(d).at(W / 2, H / 2)[1], 255);
  const MeshData* where = first.get();
  d.meshes[0].mesh.reset();
  first.reset();
  auto second = mesh_in_spot(meshgen::box({4, 4, 4}, Color::white()));
  ASSERT_EQ(second.get(), where);
  d.meshes[0].mesh = second;
  Frame replaced = frame(d);
  EXPECT_EQ(replaced.at(W / 2, H / 2)[0], 255) << "stale upload drawn for a new mesh";
  d.meshes.clear();
  second.reset();

  // Broken index data is refused, not handed to the driver.
  auto bad = std::make_shared<MeshData>(meshgen::box({4, 4, 4}));
  bad->indices.push_back(9999);
  bad->indices.push_back(0);
  bad->indices.push_back(1);
  d.meshes.push_back({bad, Mat4{}, {}});
  Frame broken = frame(d);
  EXPECT_EQ(broken.at(W / 2, H / 2)[0], static_cast<uint8_t>(std::lround(cam.clear_color.r * 255)));
}

TEST_F(RendererTest, ParticlesAndTrailsFaceTheCamera) {
  DrawList d;
  CameraView cam = look({0, 0, -10}, {0, 0, 0});
  cam.clear = ClearMode::Color;
  cam.clear_color = Color::black();
  d.cameras.push_back(cam);
  ParticleBatch b;
  b.texture = renderer_->texture("white");
  b.particles.push_back({{-2, 0, 0}, 1.0f, Color::red()});
  d.particles.push_back(b);
  Trail t;
  t.points = {{1, -2, 0}, {1, 2, 0}};
  t.width = 0.5f;
  t.color = t.end_color = Color::red();
  d.trails.push_back(t);
  Frame front = frame(d);
  // Seen from the side the same particle and trail still cover pixels.
  d.cameras[0] = look({-10, 0, 0}, {0, 0, 0});
  d.cameras[0].clear = ClearMode::Color;
  d.cameras[0].clear_color = Color::black();
  Frame side = frame(d);
  EXPECT_GT(front.lit_fraction(0, 0, W / 2, H), 0.01f);
  EXPECT_GT(front.lit_fraction(W / 2, 0, W, H), 0.005f);
  EXPECT_GT(side.lit_fraction(0, 0, W, H), 0.01f);
}

TEST_F(RendererTest, TexturesByNameAndBadInput) {
  for (const auto& name : procedural_texture_names()) {
    TextureId id = renderer_->texture(name);
    EXPECT_NE(id, 0u) << name;
    EXPECT_EQ(renderer_->texture(name), id) << "created twice";
  }
  EXPECT_EQ(renderer_->texture("no-such-texture"), 0u);
  EXPECT_EQ(renderer_->create_texture("broken", Image8{10, 10, {}, false}), 0u);

  // Non-finite numbers and empty meshes draw nothing instead of failing.
  DrawList d;
  CameraView cam = look({0, 0, -5}, {0, 0, 0});
  cam.fov = std::nanf("");
  d.cameras.push_back(cam);
  MeshInstance mi;
  mi.mesh = std::make_shared<MeshData>();
  d.meshes.push_back(mi);
  mi.mesh = std::make_shared<MeshData>(meshgen::box({1, 1, 1}));
  mi.world.m[0] = INFINITY;
  d.meshes.push_back(mi);
  d.quad({0, 0, NAN, 10});
  d.text({0, 0, 100, 100}, "x", NAN);
  frame(d);
  frame(d, 0, 0);
}

// In a test of its own: it clears the display variables for the whole process.
TEST(WindowTest, WithoutADisplayItSaysSoInOneLine) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::string err;
  auto w = Window::open({}, &err);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(err, "timberline: no display available (set DISPLAY or use the headless commands)");
  EXPECT_EQ(err.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tl
