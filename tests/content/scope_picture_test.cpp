// Through the scope the whole screen is the sight picture: the world shows only inside
// the ring, at any screen shape, in daylight and in thermal vision, and nothing but the
// lens's own read-outs is drawn over the lens.
#include <cmath>

#include "content/menus/UiLayout.h"
#include "platform/shooting/ScriptControls.h"
#include "sight_fixture.h"

namespace sight_test {
namespace {

// Tells whether an interface object can put something on the screen. Disabled, fully transparent
// and empty-text widgets do not count, while a slider or toggle counts by its presence alone. An
// object whose image fails the test may still count through its text.
bool drawn(const tl::Object& o) {
  if (auto* img = o.get<tl::Image>(); img && img->enabled() && img->color.a > 0.001f) return true;
  if (auto* t = o.get<tl::Text>(); t && t->enabled() && !t->text.empty() && t->color.a > 0.001f) return true;
  return o.get<tl::Slider>() || o.get<tl::Toggle>();
}

class ScopePictureTest : public SightTest {
 protected:
  void scope_on_target() {
    start_hunt(0, false);
    tl::Object* target = nullptr;
    for (tl::Object* o : e.find_all_with_tag("Animal"))
      if (o->name.find("Target") == 0) target = o;
    // Falls back to any animal when none has a name beginning with "Target".
    if (!target) target = e.find_with_tag("Animal");
    ASSERT_NE(target, nullptr) << "the first level has no animal to aim at";
    ASSERT_TRUE(tl::shooting_controls::aim_at(e, target->position() + tl::Vec3{0, 1, 0}));
    ASSERT_TRUE(tl::shooting_controls::zoom(e));
    // A second and a half of game time for the scope to come up before the overlay is checked.
    frames(90);
    ASSERT_TRUE(active("Canvas/GamePlayUI/ScopeOverlay")) << "the scope did not come up";
  }

  // Every pixel beyond the ring that no widget covers is black; the lens shows the world.
  void expect_sight_picture(const std::string& name) {
    Picture p = draw();
    save(p, "scope-" + name);
    // The lens is computed from the size of the picture itself, so the circle tested below is in
    // the same pixels as the samples.
    const tl::UiRect lens = ui_layout::scope_lens_rect(static_cast<float>(p.w), static_cast<float>(p.h));
    const float cx = lens.x + lens.w / 2, cy = lens.y + lens.h / 2, r = lens.w / 2;
    const tl::Object* overlay = find("Canvas/GamePlayUI/ScopeOverlay");
    std::vector<tl::UiRect> covered;
    // draw() has just replaced `view`, so these nodes are the ones in this picture. Everything
    // under the overlay is skipped: it is the scope itself, and counting it as a widget would
    // excuse stray light beyond the ring.
    for (const tl::UiNode& n : view->ui_nodes()) {
      if (under(n.object, overlay) || !drawn(*n.object)) continue;
      covered.push_back(n.rect);
      // Over the lens only its read-outs.
      float nx = std::clamp(cx, n.rect.x, n.rect.x + n.rect.w), ny = std::clamp(cy, n.rect.y, n.rect.y + n.rect.h);
      // (nx, ny) is the point of the widget nearest the lens centre, so this finds an overlap even
      // when no corner lies inside the circle. Two pixels of overlap at the rim are allowed.
      bool over_lens = std::hypot(nx - cx, ny - cy) < r - 2;
      const std::string& nm = n.object->name;
      bool readout = nm == "DistanceText" || nm == "BodyDetectionText";
      EXPECT_TRUE(!over_lens || readout) << name << ": " << nm << " is drawn over the lens";
    }
    long world_outside = 0, lit_inside = 0, inside = 0;
    // Sampling every second pixel both ways tests a quarter of the picture.
    for (int y = 0; y < p.h; y += 2)
      for (int x = 0; x < p.w; x += 2) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        const uint8_t* c = p.at(x, y);
        int brightest = std::max({c[0], c[1], c[2]});
        // The rim is left out of both counts. With a radius of 300, samples nearer than 240 must
        // mostly be lit, those from 240 to 302 are ignored, and those beyond must be black unless
        // a widget covers them.
        if (d < r * 0.8f) {
          ++inside;
          if (brightest > 24) ++lit_inside;
          continue;
        }
        if (d < r + 2) continue;
        bool under_widget = false;
        for (const tl::UiRect& u : covered)
          if (u.contains({x + 0.5f, y + 0.5f})) under_widget = true;
        // A brightness up to 6 of 255 still passes as black, while the lens needs more than 24 to
        // count as lit.
        if (!under_widget && brightest > 6) ++world_outside;
      }
    EXPECT_EQ(world_outside, 0) << name << ": the world shows beyond the ring";
    EXPECT_GT(lit_inside, inside / 2) << name << ": the lens shows no world";
  }
};

TEST_F(ScopePictureTest, TheWorldShowsOnlyInsideTheRingAtEveryShape) {
  scope_on_target();
  struct Size {
    const char* name;
    int w, h;
  } sizes[] = {{"16x9", 1280, 720}, {"21x9", 2560, 1080}, {"19.5x9", 2340, 1080}, {"4x3", 1024, 768}};
  for (const Size& s : sizes) {
    // The hunt stays zoomed while the screen changes shape; two frames run at the new size before
    // the picture is judged.
    screen(s.w, s.h);
    frames(2);
    expect_sight_picture(s.name);
  }
}

TEST_F(ScopePictureTest, ThermalVisionAndItsGlowingAnimalsStayInsideTheRing) {
  scope_on_target();
  ASSERT_TRUE(press("Canvas/GamePlayUI/Controls/InfraredBtn"));
  frames(10);
  // Confirms that the button really switched the mode, so the pictures below are not just daylight
  // ones again.
  ASSERT_TRUE(LevelsHandler::isInfrared);
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{2560, 1080}}) {
    screen(w, h);
    frames(2);
    expect_sight_picture("thermal-" + std::to_string(w));
  }
}

TEST(ScopeLens, KeepsAColumnOfControlsBesideItAndNeverLeavesTheScreen) {
  for (auto [w, h] : {std::pair{1280.0f, 720.0f}, {2340.0f, 1080.0f}, {1200.0f, 720.0f}, {1024.0f, 768.0f}, {2560.0f, 1080.0f}}) {
    tl::UiRect lens = ui_layout::scope_lens_rect(w, h);
    // Pixels per unit of the reference height, which turns the band's width into pixels for this
    // screen.
    float unit = h / ui_layout::kRefHeight;
    EXPECT_GE(lens.x, ui_layout::kScopeBand * unit - 0.5f) << w << "x" << h;
    EXPECT_GE(lens.y, 0) << w << "x" << h;
    EXPECT_LE(lens.y + lens.h, h) << w << "x" << h;
    // With the lens centred, the free band checked on the left is there on the right too.
    EXPECT_NEAR(lens.x + lens.w / 2, w / 2, 0.5f);
    EXPECT_GT(lens.w, h * 0.6f) << "a lens too small to aim through at " << w << "x" << h;
  }
}

}  // namespace
}  // namespace sight_test
