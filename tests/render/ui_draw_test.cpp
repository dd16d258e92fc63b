#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

#include "render/GlRenderer.h"
#include "render/Text.h"
#include "render/UiDraw.h"
#include "render/Window.h"
#include "tests/render/offscreen_gl.h"

namespace tl {
namespace {

constexpr uint32_t kPicture = 7;   // a texture the table knows: cut into cells
constexpr uint32_t kUnknown = 9;   // a texture it does not: drawn whole and blended
constexpr uint32_t kOpaque = 8;    // a small picture solid throughout

// A 64 x 64 picture: clear left quarter, solid red band, a uniform translucent blue block,
// and a gradient (mixed) bottom half.
Image8 test_picture() {
  Image8 img;
  img.width = img.height = 64;
  img.rgba.assign(64 * 64 * 4, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &img.rgba[static_cast<size_t>((y * 64 + x) * 4)];
      if (x < 16) continue;
      if (y < 16) p[0] = 255, p[3] = 255;
      else if (y < 32) p[2] = 255, p[3] = 128;
      else p[1] = static_cast<uint8_t>(x * 4), p[3] = static_cast<uint8_t>(y * 4 - 1);
    }
  return img;
}

// Paints planned quads by pixel centres in float, as the blend unit would, so two plans
// can be compared exactly. Textures are sampled at the nearest texel; a glyph covers its
// whole rectangle; an unknown texture is white.
struct Canvas {
  int w, h;
  std::vector<std::array<float, 3>> px;
  const Image8* picture;
  Canvas(int w_, int h_, const Image8* pic) : w(w_), h(h_), px(static_cast<size_t>(w_ * h_), {0.3f, 0.5f, 0.7f}), picture(pic) {}

  static bool inside(const UiQuadOut& q, float x, float y) {
    for (int k = 0; k < 4; ++k) {
      Vec2 a = q.corners[k], b = q.corners[(k + 1) % 4];
      if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
  }
  void paint(const std::vector<UiQuadOut>& quads) {
    for (const UiQuadOut& q : quads)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Just off the centre: an edge through it belongs to one side only, as GL's fill rule has it.
          float cx = static_cast<float>(x) + 0.5f + 1 / 64.0f, cy = static_cast<float>(y) + 0.5f + 1 / 128.0f;
          if (q.clipped && (x < q.clip[0] || x >= q.clip[2] || y < q.clip[1] || y >= q.clip[3])) continue;
          if (!inside(q, cx, cy)) continue;
          float t[4] = {1, 1, 1, 1};
          if (q.shade == UiShade::Texture && q.texture == kPicture) {
            // Bilinear across the quad: u along the top edge, v down the left one.
            float s = (cx - q.corners[0].x) / (q.corners[1].x - q.corners[0].x), r = (cy - q.corners[0].y) / (q.corners[3].y - q.corners[0].y);
            float u = q.uv[0][0] + (q.uv[1][0] - q.uv[0][0]) * s, v = q.uv[0][1] + (q.uv[3][1] - q.uv[0][1]) * r;
            int tx = std::clamp(static_cast<int>(u * 64), 0, 63), ty = std::clamp(static_cast<int>(v * 64), 0, 63);
            for (int k = 0; k < 4; ++k) t[k] = picture->rgba[static_cast<size_t>((ty * 64 + tx) * 4 + k)] / 255.0f;
          }
          float a = q.blend ? q.color.a * t[3] : 1;
          auto& d = px[static_cast<size_t>(y * w + x)];
          d[0] = q.color.r * t[0] * a + d[0] * (1 - a);
          d[1] = q.color.g * t[1] * a + d[1] * (1 - a);
          d[2] = q.color.b * t[2] * a + d[2] * (1 - a);
        }
  }
  float max_diff(const Canvas& o) const {
    float m = 0;
    for (size_t i = 0; i < px.size(); ++i)
      for (int k = 0; k < 3; ++k) m = std::max(m, std::fabs(px[i][k] - o.px[i][k]));
    return m;
  }
};

class UiPlanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    text_ = new TextEngine();
    picture_ = new Image8(test_picture());
    table_ = new UiTextureTable();
    table_->note(kPicture, *picture_);
    table_->note(kOpaque, Image8{4, 4, std::vector<uint8_t>(64, 255), false});
  }
  static void TearDownTestSuite() {
    delete text_;
    delete picture_;
    delete table_;
  }
  void SetUp() override { ASSERT_TRUE(text_->ok()) << text_->error(); }

  static std::vector<UiQuadOut> plan(const DrawList& d, bool flatten = true, UiPlanStats* stats = nullptr) {
    return plan_ui(d.ui, *text_, *table_, UiPlanOptions{flatten}, stats);
  }
  static Canvas painted(const DrawList& d, bool flatten, int w = 160, int h = 120) {
    Canvas c(w, h, picture_);
    c.paint(plan(d, flatten));
    return c;
  }

  static TextEngine* text_;
  static Image8* picture_;
  static UiTextureTable* table_;
};
TextEngine* UiPlanTest::text_ = nullptr;
Image8* UiPlanTest::picture_ = nullptr;
UiTextureTable* UiPlanTest::table_ = nullptr;

// Random stacks of rectangles, pictures, text and clips give the same picture planned as
// drawn command by command.
TEST_F(UiPlanTest, PlannedPictureIsTheSameAsEveryCommandDrawnInOrder) {
  std::mt19937 rng(1234);
  auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const float alphas[] = {0.01f, 0.3f, 0.72f, 1, 1};
  int lifted_or_hidden = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    DrawList d;
    int clips = 0;
    int n = 2 + pick(12);
    for (int i = 0; i < n; ++i) {
      // Whole and half pixels, as layouts give.
      auto coord = [&](float lo, float hi) { return std::round(uni(lo, hi) * 2) / 2; };
      Rect r{coord(-20, 150), coord(-20, 110), coord(4, 120), coord(4, 90)};
      Color c{uni(0, 1), uni(0, 1), uni(0, 1), alphas[pick(5)]};
      switch (pick(9)) {
        case 0: d.quad(r, c, kPicture); break;
        case 1: d.quad(r, {0, 0, 0, c.a}, kUnknown); break;
        case 2: d.quad(r, c, kUnknown).rotation = 30; break;
        case 3: d.text(r, "Wg", 18, c).outline = pick(2) == 0; break;
        case 4:
          if (clips < 2) d.push_clip({coord(0, 100), coord(0, 80), coord(20, 100), coord(20, 80)}), ++clips;
          break;
        case 5:
          if (clips > 0) d.pop_clip(), --clips;
          break;
        case 6: {
          UiQuad& q = d.quad(r, c);
          q.fill = FillMode::Horizontal;
          q.fill_amount = 0.6f;
          break;
        }
        default: d.quad(r, c); break;
      }
    }
    UiPlanStats reference, planned;
    plan(d, false, &reference);
    plan(d, true, &planned);
    EXPECT_LE(planned.pixels_out, reference.pixels_out + 1);
    lifted_or_hidden += planned.pixels_out < reference.pixels_out;
    EXPECT_LT(painted(d, true).max_diff(painted(d, false)), 1e-4f);
  }
  // Too many scattered rectangles to cut into regions: still the same picture.
  DrawList many;
  for (int i = 0; i < 400; ++i)
    many.quad({uni(-10, 150), uni(-10, 110), uni(2, 30), uni(2, 30)}, Color{uni(0, 1), uni(0, 1), uni(0, 1), alphas[pick(5)]});
  many.text({10, 10, 140, 100}, "Herd", 30, Color::white());
  EXPECT_LT(painted(many, true).max_diff(painted(many, false)), 1e-4f);
  // Else the comparison above would hold for a plan that changed nothing.
  EXPECT_GT(lifted_or_hidden, 60) << "the plan seldom saved anything: " << lifted_or_hidden;
}

// What a later draw hides or lets through, and which quads may skip blending.
TEST_F(UiPlanTest, HiddenDrawsAreLeftOutAndTheRestKeepTheirBlending) {
  struct Case {
    const char* name;
    float top_alpha;
    uint32_t top_texture;    // 0 plain
    bool lower_is_text;
    bool lower_shows;        // any quad of the lower draw (or its colour) is left
  };
  const Case cases[] = {
      {"rectangle under an opaque rectangle", 1, 0, false, false},
      {"rectangle under a translucent one", 0.5f, 0, false, true},
      {"text under an opaque rectangle", 1, 0, true, false},
      {"text under a translucent rectangle", 0.5f, 0, true, true},
      {"rectangle under a picture that lets light through", 1, kUnknown, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawList d;
    const Color lower{0.9f, 0.1f, 0.1f, 0.8f};
    if (c.lower_is_text) d.text({30, 30, 60, 30}, "Hi", 20, lower);
    else d.quad({30, 30, 60, 30}, lower);
    d.quad({20, 20, 100, 60}, Color{0.1f, 0.2f, 0.9f, c.top_alpha}, c.top_texture);
    std::vector<UiQuadOut> out = plan(d);
    bool shows = false;
    for (const UiQuadOut& q : out) {
      if (q.shade == UiShade::Glyph) shows = true;
      if (q.shade == UiShade::Plain && q.color.r > 0.2f) shows = true;  // the lower colour, alone or mixed in
      bool opaque = q.shade == UiShade::Plain && q.color.a > 0.999f;
      EXPECT_EQ(q.blend, !opaque) << "only solid plain quads skip blending here";
    }
    EXPECT_EQ(shows, c.lower_shows);
  }
}

// Over a backdrop of one known colour, translucent panels become opaque quads of the colour
// they blend to there, the backdrop is not drawn again, and the picture stays the same.
TEST_F(UiPlanTest, TranslucentPanelsOverTheBackdropAreComposedWithIt) {
  UiBackdrop under;
  under.color = Color{0.05f, 0.05f, 0.05f, 1};
  under.rects = {{0, 0, 60, 120}, {100, 0, 60, 120}};  // the middle is someone else's (a camera's)
  DrawList d;
  d.quad({10, 10, 140, 40}, Color{0.2f, 0.3f, 0.1f, 0.6f});    // across the backdrop and the middle
  d.quad({20, 60, 30, 30}, Color{0.9f, 0.8f, 0.7f, 0.5f});     // inside the backdrop only
  d.text({10, 60, 120, 30}, "Moose", 20, Color{1, 1, 1, 1});   // text splits the stack it crosses
  d.quad({110, 70, 30, 30}, Color{1, 1, 1, 1}, kPicture);
  d.quad({0, 95, 160, 20}, Color{0, 0, 0, 0.3f});

  auto with_backdrop = [&](const std::vector<UiQuadOut>& quads) {
    Canvas c(160, 120, picture_);
    for (const Rect& r : under.rects) {
      UiQuadOut q;
      q.corners[0] = {r.x, r.y};
      q.corners[1] = {r.x + r.w, r.y};
      q.corners[2] = {r.x + r.w, r.y + r.h};
      q.corners[3] = {r.x, r.y + r.h};
      q.color = under.color;
      q.blend = false;
      c.paint({q});
    }
    c.paint(quads);
    return c;
  };
  const std::vector<UiQuadOut> planned = plan_ui(d.ui, *text_, *table_, {}, nullptr, &under);
  EXPECT_LE(with_backdrop(planned).max_diff(with_backdrop(plan(d, false))), 1e-4f);

  // What covers a point: whether any quad does, and blended or not.
  auto cover = [&](float x, float y, bool& blended) {
    bool any = false;
    for (const UiQuadOut& q : planned)
      if (Canvas::inside(q, x, y)) {
        any = true;
        blended = q.blend;
      }
    return any;
  };
  bool blended = false;
  EXPECT_TRUE(cover(30, 20, blended) && !blended) << "the panel over the backdrop is opaque there";
  EXPECT_TRUE(cover(80, 20, blended) && blended) << "over the camera it lets the camera through";
  EXPECT_FALSE(cover(5, 55, blended)) << "the bare backdrop is drawn again";
}

// Text inside a translucent panel is drawn above it, tinted; text reaching past the panel's
// edge stays below it.
TEST_F(UiPlanTest, TextInsideATranslucentPanelIsTintedAndDrawnAbove) {
  DrawList d;
  d.quad({0, 0, 160, 120}, Color{0.5f, 0.5f, 0.5f, 1});
  d.text({20, 20, 100, 30}, "Hunt", 20, Color::white());
  d.text({140, 80, 100, 30}, "Edge", 20, Color::white());
  d.quad({10, 10, 140, 100}, Color{0, 0, 0, 0.5f});
  std::vector<UiQuadOut> out = plan(d);
  size_t last_plain = 0, first_glyph_inside = out.size(), straddling = out.size();
  for (size_t i = 0; i < out.size(); ++i) {
    const UiQuadOut& q = out[i];
    if (q.shade == UiShade::Plain) last_plain = i;
    if (q.shade != UiShade::Glyph) continue;
    if (q.corners[0].x < 130) {
      first_glyph_inside = std::min(first_glyph_inside, i);
      EXPECT_NEAR(q.color.r, 0.5f, 1e-4f) << "white under half black";
    } else {
      if (q.corners[0].x < 150) straddling = i;
      EXPECT_NEAR(q.color.r, 1.0f, 1e-4f) << "text across the edge keeps its colour";
    }
  }
  ASSERT_LT(first_glyph_inside, out.size());
  EXPECT_GT(first_glyph_inside, last_plain) << "the panel's region would cover the text";
  // The glyph across the panel's edge stays below it: the panel still draws over it.
  ASSERT_LT(straddling, out.size());
  const UiQuadOut& g = out[straddling];
  bool panel_over_it = false;
  for (size_t i = straddling + 1; i < out.size(); ++i) {
    const UiQuadOut& q = out[i];
    panel_over_it |= q.shade == UiShade::Plain && q.corners[0].x < 150 && q.corners[1].x > g.corners[0].x && q.corners[0].y < g.corners[2].y &&
                     q.corners[2].y > g.corners[0].y;
  }
  EXPECT_TRUE(panel_over_it);
  EXPECT_LT(painted(d, true).max_diff(painted(d, false)), 1e-4f);
}

// An outlined label: eight offset copies of every glyph in the outline colour, all before
// the glyph itself.
TEST_F(UiPlanTest, OutlinedTextDrawsItsOutlineAroundEveryGlyph) {
  for (float size : {20.0f, 48.0f}) {
    SCOPED_TRACE(size);
    DrawList d;
    UiText& t = d.text({10, 10, 300, 80}, "Elk", size, Color::white());
    t.outline = true;
    t.outline_color = Color{0, 0, 0, 1};
    std::vector<UiQuadOut> out = plan(d);
    std::vector<const UiQuadOut*> fills, rims;
    for (const UiQuadOut& q : out) (q.color.r > 0.5f ? fills : rims).push_back(&q);
    ASSERT_EQ(fills.size(), 3u);
    ASSERT_EQ(rims.size(), 24u);
    const float w = std::max(1.0f, std::round(size / 24.0f));
    for (const UiQuadOut* f : fills) {
      int around = 0;
      for (const UiQuadOut* r : rims) {
        float dx = r->corners[0].x - f->corners[0].x, dy = r->corners[0].y - f->corners[0].y;
        bool same_glyph = r->uv[0][0] == f->uv[0][0] && r->uv[0][1] == f->uv[0][1];
        if (same_glyph && std::fabs(dx) <= w && std::fabs(dy) <= w && (dx != 0 || dy != 0)) {
          ++around;
          EXPECT_LT(r, f) << "an outline piece drawn over its glyph";
        }
      }
      EXPECT_EQ(around, 8);
    }
  }
}

// Clips hold for every kind of quad: nothing planned reaches outside its clip.
TEST_F(UiPlanTest, ClippedCommandsStayInsideTheirClip) {
  DrawList d;
  d.push_clip({20.5f, 10, 60, 50});
  d.quad({0, 0, 160, 120}, Color{1, 0, 0, 0.5f});
  d.quad({0, 0, 160, 120}, Color::white(), kPicture);
  d.text({0, 0, 160, 120}, "Deer", 40);
  d.pop_clip();
  d.quad({100, 80, 40, 30}, Color{0, 1, 0, 1});
  std::vector<UiQuadOut> out = plan(d);
  ASSERT_FALSE(out.empty());
  for (const UiQuadOut& q : out) {
    float x0 = q.corners[0].x, y0 = q.corners[0].y, x1 = q.corners[2].x, y1 = q.corners[2].y;
    if (q.color.g > 0.99f && q.color.r < 0.01f) continue;  // the unclipped one
    if (q.clipped) {
      EXPECT_GE(q.clip[0], 20);
      EXPECT_LE(q.clip[2], 81);
      EXPECT_GE(q.clip[1], 10);
      EXPECT_LE(q.clip[3], 60);
    } else {
      EXPECT_GE(x0, 20.0f);
      EXPECT_LE(x1, 81.0f);
      EXPECT_GE(y0, 10.0f);
      EXPECT_LE(y1, 60.0f);
    }
  }
  EXPECT_LT(painted(d, true).max_diff(painted(d, false)), 1e-4f);
}

// Glyph pages are sampled without filtering: every glyph must sit on whole pixels at its
// own size, wherever its box and alignment put it.
TEST_F(UiPlanTest, GlyphsLandOnWholePixelsAtTheirOwnSize) {
  const HAlign hs[] = {HAlign::Left, HAlign::Center, HAlign::Right};
  const VAlign vs[] = {VAlign::Top, VAlign::Middle, VAlign::Bottom};
  for (float shift : {0.0f, 0.25f, 0.5f, 0.7f})
    for (int k = 0; k < 3; ++k) {
      DrawList d;
      UiText& t = d.text({10.3f + shift, 7.6f + shift, 133.1f, 61.7f}, "Red <size=31>stag</size> 7", 17.4f);
      t.halign = hs[k];
      t.valign = vs[k];
      t.outline = k == 1;
      for (const UiQuadOut& q : plan(d)) {
        ASSERT_EQ(q.shade, UiShade::Glyph);
        for (const Vec2& c : q.corners) {
          EXPECT_EQ(c.x, std::round(c.x));
          EXPECT_EQ(c.y, std::round(c.y));
        }
        EXPECT_NEAR((q.corners[1].x - q.corners[0].x) / (q.uv[1][0] - q.uv[0][0]), GlyphPage::kSize, 1e-2f);
        EXPECT_NEAR((q.corners[3].y - q.corners[0].y) / (q.uv[3][1] - q.uv[0][1]), GlyphPage::kSize, 1e-2f);
      }
    }
}

TEST(UiTextureCells, CellsAreClearSolidUniformOrMixedWithAMarginForFiltering) {
  Image8 pic = test_picture();
  UiTextureCells c = ui_texture_cells(pic);
  ASSERT_EQ(c.cols, 32);
  ASSERT_EQ(c.rows, 32);
  auto at = [&](int col, int row) { return c.cell[static_cast<size_t>(row * c.cols + col)]; };
  struct Case {
    int col, row;
    uint8_t kind;
  };
  const Case cases[] = {
      {2, 2, UiTextureCells::kClear},    {7, 2, UiTextureCells::kMixed},     // last clear column touches red
      {12, 3, UiTextureCells::kUniform}, {12, 7, UiTextureCells::kMixed},    // red, then red meeting blue
      {12, 10, UiTextureCells::kUniform}, {12, 20, UiTextureCells::kMixed},  // blue, then the gradient
  };
  for (const Case& k : cases) EXPECT_EQ(at(k.col, k.row), k.kind) << "cell " << k.col << "," << k.row;
  EXPECT_NEAR(c.uniform[static_cast<size_t>(10 * c.cols + 12)].a, 128 / 255.0f, 1e-4f);
  EXPECT_FALSE(c.opaque);

  Image8 solid{4, 4, std::vector<uint8_t>(64, 255), false};
  EXPECT_TRUE(ui_texture_cells(solid).opaque);
  solid.tiles = true;
  EXPECT_TRUE(ui_texture_cells(solid).empty()) << "repeating textures are not cut";
  EXPECT_EQ(ui_texture_cells(Image8{4, 4, {}, false}).width, 4) << "no pixels: no cells, no crash";
}

// What the cameras may leave out: only quads that replace every pixel they cover, each
// exactly where it will be drawn.
TEST_F(UiPlanTest, OnlyOpaqueQuadsHideWhatIsBelowThemCutToTheirClip) {
  auto hiding = [](const DrawList& d) { return ui_hiding_quads(plan(d)); };
  struct Case {
    const char* what;
    DrawList list;
    size_t hidden;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, size_t hidden) -> DrawList& {
    cases.push_back({what, {}, hidden});
    return cases.back().list;
  };
  add("a solid rectangle", 1).quad({10, 10, 40, 30}, Color{0.2f, 0.3f, 0.4f, 1});
  add("a translucent one", 0).quad({10, 10, 40, 30}, Color{0.2f, 0.3f, 0.4f, 0.99f});
  add("a solid one turned", 1).quad({10, 10, 40, 30}, Color{0.2f, 0.3f, 0.4f, 1}).rotation = 30;
  {
    UiQuad& q = add("a pie fill", 0).quad({10, 10, 40, 40}, Color{0.2f, 0.3f, 0.4f, 1});
    q.fill = FillMode::Radial360;
    q.fill_amount = 0.5f;
  }
  add("an unknown picture", 0).quad({10, 10, 40, 40}, Color::white(), kUnknown);
  add("a solid picture", 1).quad({10, 10, 40, 40}, Color::white(), kOpaque);
  add("a solid picture tinted translucent", 0).quad({10, 10, 40, 40}, Color{1, 1, 1, 0.5f}, kOpaque);
  add("text", 0).text({10, 10, 100, 30}, "Moose", 20, Color{1, 1, 1, 1});
  {
    DrawList& d = add("a turned one its clip cuts", 0);
    d.push_clip({0, 0, 30, 30});
    d.quad({10, 10, 40, 30}, Color{0.2f, 0.3f, 0.4f, 1}).rotation = 30;
    d.pop_clip();
  }
  {
    DrawList& d = add("a turned one wholly inside its clip", 1);
    d.push_clip({0, 0, 100, 100});
    d.quad({30, 30, 40, 30}, Color{0.2f, 0.3f, 0.4f, 1}).rotation = 30;
    d.pop_clip();
  }

  for (const Case& c : cases) EXPECT_EQ(hiding(c.list).size(), c.hidden) << c.what;

  // Cut to the clip's whole pixels: the same pixel centres as the scissored quad.
  DrawList clipped;
  clipped.push_clip({0.5f, 0, 30.2f, 100});
  clipped.quad({10.25f, 10.5f, 40, 30}, Color::white(), kOpaque);
  clipped.pop_clip();
  std::vector<UiQuadOut> h = hiding(clipped);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_FALSE(h[0].clipped);
  EXPECT_FLOAT_EQ(h[0].corners[0].x, 10.25f);
  EXPECT_FLOAT_EQ(h[0].corners[0].y, 10.5f);
  EXPECT_FLOAT_EQ(h[0].corners[2].x, 31.0f) << "the clip's right edge, rounded out as the scissor is";
  EXPECT_FLOAT_EQ(h[0].corners[2].y, 40.5f);
}

// The real renderer: a stack of translucent panels, text inside one and a cut picture give
// the colours blending them one by one gives.
class UiDrawGlTest : public OffscreenGlTest<UiDrawGlTest> {
 protected:
  static std::vector<uint8_t> frame(const DrawList& d) {
    renderer_->render(d, 200, 150);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer_->read_pixels(px, w, h));
    return px;
  }
  static int max_diff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int m = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    return m;
  }
};

TEST_F(UiDrawGlTest, StackedPanelsShowTheirBlendedColour) {
  DrawList d;
  d.background = Color{0.2f, 0.4f, 0.6f, 1};
  d.quad({0, 0, 200, 150}, Color{0, 0, 0, 0.65f});       // a dim over everything
  d.quad({20, 20, 160, 110}, Color{0.1f, 0.1f, 0.1f, 0.92f});
  d.quad({40, 40, 40, 40}, Color{0.8f, 0.5f, 0.2f, 1});   // a card
  d.quad({30, 30, 140, 90}, Color{1, 1, 1, 0.25f});
  std::vector<uint8_t> px = frame(d);
  auto at = [&](int x, int y) { return &px[static_cast<size_t>((y * 200 + x) * 4)]; };
  auto blend = [](float dst, float src, float a) { return src * a + dst * (1 - a); };
  struct Case {
    int x, y;
    float r;
  };
  float bg = 0.2f, dim = blend(bg, 0, 0.65f), panel = blend(dim, 0.1f, 0.92f);
  const Case cases[] = {
      {5, 5, dim},
      {25, 25, panel},
      {35, 35, blend(panel, 1, 0.25f)},
      {60, 60, blend(0.8f, 1, 0.25f)},
  };
  for (const Case& c : cases) EXPECT_NEAR(at(c.x, c.y)[0], c.r * 255, 2.0f) << c.x << "," << c.y;
}

TEST_F(UiDrawGlTest, TextUnderATranslucentPanelLooksLikeTextDrawnDarker) {
  DrawList under;
  under.quad({0, 0, 200, 150}, Color{0.6f, 0.6f, 0.6f, 1});
  under.text({20, 40, 160, 60}, "Moose", 36, Color{1, 0.9f, 0.2f, 1});
  under.quad({10, 10, 180, 130}, Color{0, 0, 0, 0.5f});
  DrawList darker;
  darker.quad({0, 0, 200, 150}, Color{0.3f, 0.3f, 0.3f, 1});
  darker.text({20, 40, 160, 60}, "Moose", 36, Color{0.5f, 0.45f, 0.1f, 1});
  darker.quad({0, 0, 200, 10}, Color{0.6f, 0.6f, 0.6f, 1});
  darker.quad({0, 140, 200, 10}, Color{0.6f, 0.6f, 0.6f, 1});
  darker.quad({0, 10, 10, 130}, Color{0.6f, 0.6f, 0.6f, 1});
  darker.quad({190, 10, 10, 130}, Color{0.6f, 0.6f, 0.6f, 1});
  std::vector<uint8_t> a = frame(under), b = frame(darker);
  EXPECT_LE(max_diff(a, b), 3);
  DrawList bare;
  bare.quad({0, 0, 200, 150}, Color{0.3f, 0.3f, 0.3f, 1});
  EXPECT_GT(max_diff(a, frame(bare)), 40) << "no text drawn";
}

TEST_F(UiDrawGlTest, ACutPictureShowsTheSameAsOneDrawnWhole) {
  // The scope picture, big enough to be cut into cells, against the same picture drawn as
  // four quarters too small to be cut.
  TextureId scope = renderer_->texture("scope");
  ASSERT_NE(scope, 0u);
  DrawList whole, quarters;
  for (DrawList* d : {&whole, &quarters}) d->quad({0, 0, 200, 150}, Color{0.2f, 0.6f, 0.3f, 1});
  whole.quad({25, 0, 150, 150}, Color::white(), scope);
  for (int k = 0; k < 4; ++k) {
    float u = static_cast<float>(k % 2) * 0.5f, v = static_cast<float>(k / 2) * 0.5f;
    UiQuad& q = quarters.quad({25 + u * 150, v * 150, 75, 75}, Color::white(), scope);
    q.u0 = u, q.v0 = v, q.u1 = u + 0.5f, q.v1 = v + 0.5f;
  }
  EXPECT_LE(max_diff(frame(whole), frame(quarters)), 3);
}

// The cameras leave out what opaque interface covers: the picture is the one drawn when
// the same interface lets a trace of the world through, at edges off the pixel grid, in a
// clip, turned, and for a camera whose blur reads round every pixel.
TEST_F(UiDrawGlTest, OpaqueInterfaceHidesTheWorldOnlyWhereItCovers) {
  auto mesh = std::make_shared<MeshData>();
  mesh->positions = {{-3, -2, 0}, {-3, 2, 0}, {3, 2, 0}, {3, -2, 0}};
  mesh->colors = {{1, 0.8f, 0.2f, 1}, {0.2f, 1, 0.4f, 1}, {0.3f, 0.4f, 1, 1}, {1, 0.2f, 0.9f, 1}};
  mesh->indices = {0, 1, 2, 0, 2, 3};
  mesh->recompute_bounds();
  auto scene = [&](float alpha, float blur) {
    DrawList d;
    CameraView cam;
    cam.near_clip = 0.1f;
    cam.far_clip = 100;
    cam.effects.radial_blur = blur;
    d.cameras.push_back(cam);
    MeshInstance m(mesh, Mat4::trs({0.5f, 0, 5}, Quat::identity(), Vec3::one()));
    m.material.unlit = true;
    d.meshes.push_back(m);
    d.quad({20.3f, 15.6f, 60.4f, 40.2f}, Color{0.1f, 0.2f, 0.3f, alpha});
    d.quad({100, 20, 50, 50}, Color{0.9f, 0.1f, 0.1f, alpha}).rotation = 25;
    d.quad({30, 60, 40, 40}, Color{1, 1, 1, 0.3f});  // over an opaque one: blends with it, not the world
    d.push_clip({90.5f, 90.2f, 40.6f, 30});
    d.quad({80, 80, 70, 60}, Color{0.4f, 0.4f, 0.1f, alpha});
    d.pop_clip();
    return d;
  };
  DrawList stale;
  stale.quad({0, 0, 200, 150}, Color{1, 0, 1, 1});
  for (float blur : {0.0f, 0.6f}) {
    frame(stale);  // what a pixel left out by mistake would keep
    std::vector<uint8_t> hidden = frame(scene(1, blur));
    std::vector<uint8_t> traced = frame(scene(0.996f, blur));
    EXPECT_LE(max_diff(hidden, traced), 2) << "blur " << blur;
  }
}

// Where no camera draws, the frame keeps its background under the interface: a camera in
// the bottom left quarter, a translucent panel across the frame.
TEST_F(UiDrawGlTest, APanelOverTheBackgroundAndOverACameraBlendsWithEach) {
  DrawList d;
  d.background = Color{0.6f, 0.1f, 0.1f, 1};
  CameraView cam;
  cam.clear = ClearMode::Color;
  cam.clear_color = Color{0.1f, 0.3f, 0.8f, 1};
  cam.viewport_w = cam.viewport_h = 0.5f;
  d.cameras.push_back(cam);
  d.quad({0, 0, 200, 150}, Color{1, 1, 1, 0.4f});
  std::vector<uint8_t> px = frame(d);
  auto at = [&](int x, int y) { return &px[static_cast<size_t>((y * 200 + x) * 4)]; };
  auto blend = [](float dst) { return (1.0f * 0.4f + dst * 0.6f) * 255; };
  struct Case {
    const char* where;
    int x, y;
    Color under;
  };
  const Case cases[] = {
      {"over the camera", 40, 120, cam.clear_color},
      {"above the camera", 40, 30, d.background},
      {"right of the camera", 160, 120, d.background},
      {"the camera's corner", 99, 75, cam.clear_color},
      {"just past it", 100, 74, d.background},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(at(c.x, c.y)[0], blend(c.under.r), 1.5f) << c.where;
    EXPECT_NEAR(at(c.x, c.y)[2], blend(c.under.b), 1.5f) << c.where;
  }
}

}  // namespace
}  // namespace tl
