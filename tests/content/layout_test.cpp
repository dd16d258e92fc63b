// Every canvas of every scene, laid out on the screen shapes players hold: phones at 16:9
// and 19.5:9, the wide 21:9, and the squarer 5:3 and 4:3. In every panel of every screen
// nothing lies off the screen, no text spills out of its box, nothing a finger presses is
// smaller than a fingertip, and no two such things overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "content/menus/UiLayout.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/shooting/TouchPad.h"
#include "platform/store/Store.h"
#include "render/Text.h"
#include "render/UiTree.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"

namespace {

struct Shape {
  const char* name;
  int w, h;
};
constexpr Shape kShapes[] = {
    {"16:9", 1280, 720}, {"19.5:9", 2340, 1080}, {"5:3", 1200, 720}, {"4:3", 1024, 768}, {"21:9", 2560, 1080}};

std::string path_of(const tl::Object& o) {
  std::string p = o.name;
  for (const tl::Object* q = o.parent(); q; q = q->parent()) p = q->name + "/" + p;
  return p;
}

bool interactive(const tl::Object& o) {
  if (o.get<tl::Button>() || o.get<tl::Toggle>() || o.get<tl::InputField>() || o.get<tl::TouchPad>()) return true;
  if (auto* s = o.get<tl::Slider>()) return s->interactable;
  return false;
}

bool drawn(const tl::Object& o) {
  if (auto* img = o.get<tl::Image>(); img && img->enabled() && img->color.a > 0.001f) return true;
  if (auto* t = o.get<tl::Text>(); t && t->enabled() && !t->text.empty() && t->color.a > 0.001f) return true;
  return interactive(o);
}

bool is_ancestor(const tl::Object* a, const tl::Object* b) {
  for (const tl::Object* q = b; q; q = q->parent())
    if (q == a) return true;
  return false;
}

float overlap_area(const tl::UiRect& a, const tl::UiRect& b) {
  tl::UiRect i = tl::ui_intersect(a, b);
  return i.w * i.h;
}

class LayoutCheck {
 public:
  explicit LayoutCheck(tl::TextEngine& text) : text_(text) {}

  // Where the ad network's banners can show on this screen, in canvas units from the top left.
  std::vector<tl::UiRect> banners;

  // The faults of the interface as it stands on a w x h screen.
  std::vector<std::string> faults(tl::Engine& e, const Shape& shape, const std::string& state) {
    const float w = static_cast<float>(shape.w), h = static_cast<float>(shape.h);
    std::vector<tl::UiNode> nodes = tl::collect_ui(e, w, h);
    std::vector<std::string> out;
    auto fault = [&](const std::string& what) { out.push_back(std::string(shape.name) + " " + state + ": " + what); };
    const float unit = h / ui_layout::kRefHeight;
    const float min_side = ui_layout::kTouchMin * unit - 0.5f;

    // A full-screen picture that takes the pointer hides everything under it from the finger.
    size_t reachable_from = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const tl::UiNode& n = nodes[i];
      if (tl::ui_raycast_target(*n.object) && drawn(*n.object) && n.rect.w >= w - 1 && n.rect.h >= h - 1 && n.rect.x <= 1 &&
          n.rect.y <= 1)
        reachable_from = i;
    }
    std::vector<const tl::UiNode*> touch;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const tl::UiNode& n = nodes[i];
      const tl::Object& o = *n.object;
      if (!drawn(o)) continue;
      // Inside a scroll view only what shows counts; the screen itself clips nothing.
      bool scrolled = n.clip.x > 0.5f || n.clip.y > 0.5f || n.clip.w < w - 1 || n.clip.h < h - 1;
      tl::UiRect shown = scrolled ? tl::ui_intersect(n.rect, n.clip) : n.rect;
      if (shown.w <= 0 || shown.h <= 0) continue;  // scrolled out of its view
      if (shown.x < -1 || shown.y < -1 || shown.x + shown.w > w + 1 || shown.y + shown.h > h + 1)
        fault(path_of(o) + " runs off the screen");
      if (auto* t = o.get<tl::Text>(); t && t->enabled() && !t->text.empty()) {
        float size = static_cast<float>(t->font_size) * n.scale;
        tl::TextLayout lay = text_.measure(tl::strip_rich_text(t->text), size, t->bold, n.rect.w);
        if (lay.height > n.rect.h + 2 * unit + size * 0.25f || lay.width > n.rect.w + 2 * unit) {
          std::ostringstream m;
          m << path_of(o) << " \"" << t->text << "\" needs " << lay.width / unit << "x" << lay.height / unit << " in "
            << n.rect.w / unit << "x" << n.rect.h / unit;
          fault(m.str());
        }
      }
      if (!interactive(o) || i < reachable_from) continue;
      // A tile half scrolled out of its view is still a whole tile.
      if (n.rect.w < min_side || n.rect.h < min_side) {
        std::ostringstream m;
        m << path_of(o) << " is " << n.rect.w / unit << "x" << n.rect.h / unit << ", under a fingertip";
        fault(m.str());
      }
      touch.push_back(&n);
      for (const tl::UiRect& b : banners) {
        // Banners scale with the screen's height like the canvas, one unit a point.
        tl::UiRect at{b.x < 0 ? (w - b.w * unit) / 2 : b.x * unit, b.y < 0 ? h - b.h * unit : b.y * unit, b.w * unit, b.h * unit};
        if (overlap_area(shown, at) > unit * unit) fault(path_of(o) + " lies under a banner");
      }
    }
    for (size_t i = 0; i < touch.size(); ++i)
      for (size_t j = i + 1; j < touch.size(); ++j) {
        const tl::UiNode& a = *touch[i];
        const tl::UiNode& b = *touch[j];
        if (is_ancestor(a.object, b.object) || is_ancestor(b.object, a.object)) continue;
        if (overlap_area(tl::ui_intersect(a.rect, a.clip), tl::ui_intersect(b.rect, b.clip)) > unit * unit)
          fault(path_of(*a.object) + " overlaps " + path_of(*b.object));
      }
    return out;
  }

 private:
  tl::TextEngine& text_;
};

// The banners: 320x50 at the top centre and at the bottom left, 300x250 at the bottom left
// (x or y below 0: centred, or against the bottom edge).
constexpr tl::UiRect kTopBanner{-1, 0, 320, 50}, kBottomBanner{0, -1, 320, 50}, kLargeBanner{0, -1, 300, 250};

// Panels that only make sense with what opens them: the daily rewards' debug panel is for
// the developers' builds, the shot card and its replay show a shot, and the level list
// slides in after the mode's opening (the tests fire the shot and pick the mode the way a
// player does, and lay those out then).
bool opened_by_the_game(const std::string& name) {
  return name == "panelDebug" || name == "ShotCardPanel" || name == "ShotReplayUi" || name == "LevelsPanel";
}

bool is_screen(const tl::Object& o) {
  auto* rt = o.get<tl::RectTransform>();
  auto* img = o.get<tl::Image>();
  bool full = rt && rt->anchor_min.x == 0 && rt->anchor_min.y == 0 && rt->anchor_max.x == 1 && rt->anchor_max.y == 1;
  return full && !(img && img->raycast_target && img->color.a > 0.001f);
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.set_memory_mb_override(3000);
    dev.set_reachability_override(tl::Reachability::NotReachable);
    tl::ContentRegistry::install_headless(e, *store, dev);
    Global_Scripts::reset_for_new_run();
    ASSERT_TRUE(text.ok()) << text.error();
  }
  void TearDown() override {
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
    Game_Handler::Snow = false;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  void screen(const Shape& s) {
    e.screen.width = e.screen.native_width = s.w;
    e.screen.height = e.screen.native_height = s.h;
  }
  // The screen as it stands at every shape.
  void check(const std::string& state) {
    for (const Shape& s : kShapes) {
      screen(s);
      frames(1);
      for (auto& f : layout.faults(e, s, state)) all_faults.insert(f);
    }
  }
  // The screen as it stands, then with each of its hidden panels opened in turn.
  void check_with_panels(const std::string& scene) {
    check(scene);
    std::vector<tl::Object*> panels;
    for (auto& root : e.active_scene()->roots())
      if (root->get<tl::Canvas>())
        for (auto& ch : root->children())
          if (!ch->active_self() && !opened_by_the_game(ch->name)) panels.push_back(ch.get());
    for (tl::Object* p : panels) {
      // A screen of its own (full size, nothing to take the pointer) replaces the other
      // screens beside it; a popup opens over them.
      std::vector<tl::Object*> hidden;
      if (is_screen(*p))
        for (auto& sib : p->parent()->children())
          if (sib.get() != p && sib->active_self() && is_screen(*sib)) hidden.push_back(sib.get());
      for (tl::Object* o : hidden) o->set_active(false);
      p->set_active(true);
      check(scene + " with " + p->name);
      p->set_active(false);
      for (tl::Object* o : hidden) o->set_active(true);
    }
  }
  void open(const std::string& scene) {
    e.open_scene(scene);
    frames(90);
  }
  void expect_no_faults() {
    std::string all;
    for (auto& f : all_faults) all += "\n  " + f;
    EXPECT_TRUE(all_faults.empty()) << all_faults.size() << " layout faults:" << all;
  }

  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device dev;
  tl::TextEngine text;
  LayoutCheck layout{text};
  std::set<std::string> all_faults;
};

TEST_F(LayoutTest, EveryMenuScreenAndItsPanels) {
  for (const char* scene : {"Splash", "MainMenu", "Level Selection", "Gun Selection", "ProfilePanel"}) {
    layout.banners.clear();
    // Where the banners show while the screen takes taps: the level list shows the bottom
    // one on arrival and opens under the large one the main menu's play button showed; the
    // profile opens under the large one its popup showed. The main menu and the gun shop
    // hide them on arrival and show the large one only behind their loading screens.
    if (std::string(scene) == "Level Selection") layout.banners = {kLargeBanner, kBottomBanner};
    if (std::string(scene) == "ProfilePanel") layout.banners = {kLargeBanner};
    open(scene);
    check_with_panels(scene);
    if (std::string(scene) == "Level Selection") {
      // The level list behind the modes.
      if (tl::Object* modes = e.find_any("Canvas/ModesPanel/ModesContainer/Modes/Sniper"))
        if (auto* b = modes->get<tl::Button>()) b->click();
      frames(200);
      check("level list");
    }
    if (std::string(scene) == "MainMenu") {
      // The daily rewards open over the menu on arrival and hide it from the finger; the
      // menu itself is what the player taps once they are closed.
      if (tl::Object* close = e.find_any("Canvas/DailyRewardPanel/Box/Close"))
        if (auto* b = close->get<tl::Button>()) b->click();
      frames(30);
      check("menu after the daily rewards");
    }
  }
  expect_no_faults();
}

TEST_F(LayoutTest, EveryGameplayPanelInPlayScopedAndAfter) {
  // The hunt shows the small banners, at the bottom while in play and at the top after a pause.
  layout.banners = {kTopBanner, kBottomBanner};
  for (bool snow : {false, true}) {
    Game_Handler::Snow = snow;
    Global_Scripts::CurrLevelIndex = snow ? 7 : 0;
    e.open_scene("Game_Play");
    for (int i = 0; i < 6000 && !(e.find("Canvas/ObjectivePanel/ClaimBtn")); ++i) frames(1);
    check_with_panels(snow ? "snow briefing" : "forest briefing");
    tl::Object* claim = e.find("Canvas/ObjectivePanel/ClaimBtn");
    ASSERT_NE(claim, nullptr);
    claim->get<tl::Button>()->click();
    frames(60);
    check("in play");
    ASSERT_TRUE(tl::shooting_controls::zoom(e));
    frames(30);
    check("scoped");
    ASSERT_TRUE(tl::shooting_controls::zoom(e));
    frames(30);
    // A shot into the ground ahead offers its card; the card and its replay.
    tl::Object* sight = e.find("FPSCamera");
    ASSERT_NE(sight, nullptr);
    tl::Vec3 ahead = sight->forward();
    ahead.y = 0;
    ASSERT_TRUE(tl::shooting_controls::aim_at(e, sight->position() + ahead.normalized() * 30 + tl::Vec3{0, -1.6f, 0}));
    frames(2);
    ASSERT_TRUE(tl::shooting_controls::fire(e));
    for (int i = 0; i < 600 && !e.find("ShotCardBtn"); ++i) frames(1);
    check("shot card offered");
    if (tl::Object* open = e.find("ShotCardBtn")) {
      open->get<tl::Button>()->click();
      frames(5);
      check("shot card");
      if (tl::Object* replay = e.find("Canvas/ShotCardPanel/ReplayBtn")) {
        replay->get<tl::Button>()->click();
        frames(5);
        check("shot replay");
      }
    } else {
      ADD_FAILURE() << "no shot card after a shot";
    }
  }
  expect_no_faults();
}

}  // namespace
