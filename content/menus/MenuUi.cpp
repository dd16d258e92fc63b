/*
 * Creates scene objects with a RectTransform and dresses them with images, texts, buttons and
 * sliders. The rect and fill builders make the bare rectangle, either placed by anchor or
 * stretched over the parent, and the others add components on top of one. Most return the
 * component they added, so the caller can go on adjusting it or reach its object for nesting. Some
 * child names matter beyond this code, because behaviours look children up by name.
 */
#include "content/menus/MenuUi.h"

#include <algorithm>

#include "content/menus/MenuWidgets.h"
#include "content/menus/UiLayout.h"

namespace menus_ui {

// The root has no parent and is stretched, so widgets created under it are laid out against the
// whole canvas.
tl::Object& canvas(tl::Scene& s, const std::string& name, int sort_order) {
  tl::Object& o = s.create(name);
  auto& c = o.add<tl::Canvas>();
  ui_layout::fit_canvas(c);
  c.sort_order = sort_order;
  o.add<tl::RectTransform>().stretch();
  return o;
}

tl::Object& rect(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 a, tl::Vec2 pos, tl::Vec2 size) {
  tl::Object& o = s.create(name, &parent);
  o.add<tl::RectTransform>().place(a, pos, size);
  return o;
}

tl::Object& fill(tl::Scene& s, tl::Object& parent, const std::string& name) {
  tl::Object& o = s.create(name, &parent);
  o.add<tl::RectTransform>().stretch();
  return o;
}

tl::Image& image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 a, tl::Vec2 pos, tl::Vec2 size,
                 tl::Color color, const std::string& sprite) {
  tl::Object& o = rect(s, parent, name, a, pos, size);
  auto& img = o.add<tl::Image>();
  img.color = color;
  img.sprite = sprite;
  return img;
}

tl::Image& fill_image(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Color color,
                      const std::string& sprite) {
  tl::Object& o = fill(s, parent, name);
  auto& img = o.add<tl::Image>();
  img.color = color;
  img.sprite = sprite;
  return img;
}

tl::Text& text(tl::Scene& s, tl::Object& parent, const std::string& name, const std::string& value, tl::Vec2 a,
               tl::Vec2 pos, tl::Vec2 size, int font_size, tl::Color color, tl::TextAnchor align) {
  tl::Object& o = rect(s, parent, name, a, pos, size);
  auto& t = o.add<tl::Text>();
  t.text = value;
  t.font_size = font_size;
  t.color = color;
  t.alignment = align;
  return t;
}

tl::Button& button(tl::Scene& s, tl::Object& parent, const std::string& name, const std::string& label, tl::Vec2 a,
                   tl::Vec2 pos, tl::Vec2 size, tl::Color color, tl::Component* target, const std::string& op,
                   tl::Value arg) {
  tl::Object& o = rect(s, parent, name, a, pos, size);
  o.add<tl::Image>().color = color;
  auto& b = o.add<tl::Button>();
  // Needs both a target and an operation name; with either missing the button is still drawn but
  // has no click handler. The argument is stored with the handler, which lets several buttons
  // share one operation, as the country flags do with their index.
  if (target && !op.empty()) b.on_click.add(*target, op, std::move(arg));
  if (!label.empty()) {
    tl::Object& l = fill(s, o, "Text");
    auto& t = l.add<tl::Text>();
    t.text = label;
    // The label size follows the button's height: one 100 high gets 26, one 44 high gets 20.
    t.font_size = size.y >= 60 ? 26 : 20;
    t.bold = true;
  }
  return b;
}

// Adds its own child called "Text", the name button() uses for its label, so the button should be
// made with an empty label or it ends up with two.
void icon_label(tl::Scene& s, tl::Object& button, const char* glyph, const std::string& caption, tl::Color color) {
  tl::Object& icon = s.create("Text", &button);
  icon.add<tl::RectTransform>().stretch(0, 6, 0, 30);
  auto& t = icon.add<tl::Text>();
  t.text = glyph;
  t.font_size = 40;
  t.color = color;
  tl::Text& c = text(s, button, "Caption", caption, anchor::bottom, {0, 18}, {100, 28}, 14, color);
  c.bold = true;
}

tl::Slider& slider(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 a, tl::Vec2 pos, tl::Vec2 size,
                   float min_value, float max_value, tl::Color fill_color) {
  // The bar is drawn at the size asked for; the rectangle that takes the finger is at least
  // a fingertip tall.
  tl::Object& o = rect(s, parent, name, a, pos, {size.x, std::max(size.y, 100.0f)});
  // Fully transparent, so the enlarged touch area has a graphic without being seen. The header's
  // slider, for example, is 14 high: this object becomes 100 high while Track and Fill keep 14.
  o.add<tl::Image>().color = tl::Color{0, 0, 0, 0};
  auto& sl = o.add<tl::Slider>();
  sl.min_value = min_value;
  sl.max_value = max_value;
  image(s, o, "Track", anchor::centre, {}, size, tl::Color{0, 0, 0, 0.5f}).raycast_target = false;
  // SliderFill finds this child by the name "Fill"; under another name the bar would stay empty
  // whatever the slider's value.
  tl::Object& f = rect(s, o, "Fill", anchor::centre, {}, size);
  auto& img = f.add<tl::Image>();
  img.color = fill_color;
  img.image_type = tl::ImageType::Filled;
  img.set_fill_amount(0);
  o.add<SliderFill>();
  return sl;
}

// Unlike the slider's bar, nothing here drives the fill: it stays at start_fill until the owner
// sets it.
tl::Image& fill_bar(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 a, tl::Vec2 pos, tl::Vec2 size,
                    tl::Color color, float start_fill) {
  tl::Image& img = image(s, parent, name, a, pos, size, color);
  img.image_type = tl::ImageType::Filled;
  img.fill_method = tl::FillMethod::Horizontal;
  img.set_fill_amount(start_fill);
  return img;
}

}  // namespace menus_ui
