// Every label of the hunt reads on the brightest snow and on the darkest forest: its
// colour against what is drawn behind it, glyph by glyph, holds a contrast of 4.5:1.
#include <algorithm>
#include <cmath>
#include <map>

#include "render/Text.h"
#include "sight_fixture.h"

namespace sight_test {
namespace {

void align(tl::TextAnchor a, tl::TextStyle& st) {
  using A = tl::TextAnchor;
  st.halign = (a == A::UpperLeft || a == A::MiddleLeft || a == A::LowerLeft)      ? tl::HAlign::Left
              : (a == A::UpperRight || a == A::MiddleRight || a == A::LowerRight) ? tl::HAlign::Right
                                                                                  : tl::HAlign::Center;
  st.valign = (a == A::UpperLeft || a == A::UpperCenter || a == A::UpperRight)    ? tl::VAlign::Top
              : (a == A::LowerLeft || a == A::LowerCenter || a == A::LowerRight) ? tl::VAlign::Bottom
                                                                                  : tl::VAlign::Middle;
}

bool disabled(const tl::Object& o) {
  for (const tl::Object* q = &o; q; q = q->parent())
    if (auto* s = q->get<tl::Selectable>(); s && !s->interactable) return true;
  return false;
}

class HudContrastTest : public SightTest {
 protected:
  // The in-play labels, with the shot and outcome lines up as they show in a hunt.
  std::vector<tl::Text*> labels() {
    const std::pair<const char*, const char*> shown[] = {{"Canvas/GamePlayUI/hitText", "HEART SHOT"},
                                                         {"Canvas/GamePlayUI/ScoreText", "$350"},
                                                         {"Canvas/GamePlayUI/DistanceText", "138M"},
                                                         {"Canvas/GamePlayUI/BodyDetectionText", "HEART"}};
    for (auto [path, value] : shown) {
      tl::Object* o = find(path);
      EXPECT_NE(o, nullptr) << path;
      if (!o) continue;
      o->set_active(true);
      o->get<tl::Text>()->text = value;
    }
    std::vector<tl::Text*> out;
    tl::Object* ui = find("Canvas/GamePlayUI");
    for (tl::Text* t : e.find_all<tl::Text>())
      if (under(&t->object(), ui) && t->object().active_in_hierarchy() && !t->text.empty() && !disabled(t->object()))
        out.push_back(t);
    return out;
  }

  // Worst contrast over the glyphs of each label, against the frame drawn without labels.
  void expect_readable(const std::string& where) {
    std::vector<tl::Text*> all = labels();
    ASSERT_GT(all.size(), 8u) << "the hunt shows its read-outs";
    std::vector<tl::Color> colors;
    for (tl::Text* t : all) {
      colors.push_back(t->color);
      t->color.a = 0;
    }
    Picture bg = draw();
    save(bg, "contrast-" + where);
    for (size_t i = 0; i < all.size(); ++i) all[i]->color = colors[i];
    draw();  // the interface nodes with the labels in place
    std::map<const tl::Object*, const tl::UiNode*> node_of;
    for (const tl::UiNode& n : view->ui_nodes()) node_of[n.object] = &n;

    tl::TextEngine& text = renderer_->text();
    for (tl::Text* t : all) {
      auto it = node_of.find(&t->object());
      if (it == node_of.end()) continue;
      const tl::UiNode& n = *it->second;
      tl::TextStyle st;
      st.size = static_cast<float>(t->font_size) * n.scale;
      st.bold = t->bold;
      align(t->alignment, st);
      tl::TextLayout lay = text.layout(tl::scale_size_tags(t->text, n.scale), st, {n.rect.x, n.rect.y, n.rect.w, n.rect.h});
      const tl::Color c = t->color;
      std::vector<float> ratios;
      for (const tl::GlyphQuad& g : lay.glyphs)
        for (int y = static_cast<int>(g.rect.y); y < static_cast<int>(g.rect.y + g.rect.h); ++y)
          for (int x = static_cast<int>(g.rect.x); x < static_cast<int>(g.rect.x + g.rect.w); ++x) {
            if (x < 0 || y < 0 || x >= bg.w || y >= bg.h) continue;
            const uint8_t* p = bg.at(x, y);
            float br = p[0] / 255.0f, bgc = p[1] / 255.0f, bb = p[2] / 255.0f;
            // A see-through label shows the picture through it.
            float r = c.r * c.a + br * (1 - c.a), gg = c.g * c.a + bgc * (1 - c.a), b = c.b * c.a + bb * (1 - c.a);
            ratios.push_back(contrast(luminance(r, gg, b), luminance(br, bgc, bb)));
          }
      if (ratios.empty()) continue;
      // The worst twentieth of the glyphs' boxes decides: a stray pixel of an icon's edge does not.
      std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 20), ratios.end());
      float worst = ratios[ratios.size() / 20];
      EXPECT_GE(worst, 4.5f) << where << ": \"" << t->text << "\" (" << t->object().name << ") reads at " << worst << ":1";
    }
  }
};

TEST_F(HudContrastTest, EveryLabelReadsOnSnowAndOnForest) {
  struct Ground {
    const char* name;
    int level;
    bool snow;
  } grounds[] = {{"forest", 0, false}, {"snow", 7, true}};
  for (const Ground& g : grounds) {
    start_hunt(g.level, g.snow);
    screen(1280, 720);
    frames(3);
    expect_readable(g.name);
  }
}

}  // namespace
}  // namespace sight_test
