/*
 * Builds the basic pieces of the interface as scene objects with a RectTransform. text, image,
 * button and slider all start from widget, which places a box of a given size at an anchor, while
 * panel stretches over its parent. Each returns what it made, so the caller can change further
 * settings afterwards.
 */
#include "content/gameplay/GameplayUi.h"

namespace gui {

tl::Object& widget(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size) {
  tl::Object& o = s.create(name, &parent);
  o.add<tl::RectTransform>().place(anchor, pos, size);
  return o;
}

tl::Object& panel(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Color color, bool active) {
  tl::Object& o = s.create(name, &parent);
  o.add<tl::RectTransform>().stretch();
  o.add<tl::Image>().color = color;
  o.set_active(active);
  return o;
}

tl::Text& text(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
               const std::string& value, int font_size, tl::Color color) {
  auto& t = widget(s, parent, name, anchor, pos, size).add<tl::Text>();
  t.text = value;
  t.font_size = font_size;
  t.color = color;
  return t;
}

tl::Image& image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                 tl::Color color, const std::string& sprite) {
  auto& i = widget(s, parent, name, anchor, pos, size).add<tl::Image>();
  i.color = color;
  i.sprite = sprite;
  return i;
}

tl::Button& button(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                   const std::string& label, tl::Component& target, const std::string& op) {
  tl::Object& o = widget(s, parent, name, anchor, pos, size);
  o.add<tl::Image>().color = {0.93f, 0.55f, 0.12f, 1};
  auto& b = o.add<tl::Button>();
  // The operation is named by a string, so the compiler won't catch a misspelt op.
  b.on_click.add(target, op);
  if (!label.empty()) {
    // The font is half the button's height, at most 30: a 40-high button gets 20, an 80-high one
    // 30. The size passed here is only a start, since stretch() below ties the label to the
    // button's own box.
    auto& t = text(s, o, "Label", kCenter, {}, size, label, static_cast<int>(std::min(size.y * 0.5f, 30.0f)));
    t.bold = true;
    t.object().get<tl::RectTransform>()->stretch();
  }
  return b;
}

tl::Slider& slider(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos, tl::Vec2 size,
                   float max_value) {
  tl::Object& o = widget(s, parent, name, anchor, pos, size);
  o.add<tl::Image>().color = {0.2f, 0.2f, 0.2f, 0.8f};
  auto& sl = o.add<tl::Slider>();
  sl.min_value = 0;
  sl.max_value = max_value;
  // The player can't drag it; it only shows a value set by code.
  sl.interactable = false;
  return sl;
}

}  // namespace gui
