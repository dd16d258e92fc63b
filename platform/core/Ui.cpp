/*
 * Names the widgets' fields for the type description, runs the calls bound to their events and
 * works out where a widget lands on the screen. The slider and input field setters first bring the
 * new value within its limits, return early if nothing changed, then store it and fire the event.
 * A handler therefore reads the new value, and one that sets the same value again does not loop.
 * Layout keeps no state and walks up the parents on each call.
 */
#include "platform/core/Ui.h"

#include "platform/core/Engine.h"

#include <cmath>

namespace tl {

TL_DESCRIBE(RectTransform) {
  t.field("anchoredPosition", &RectTransform::anchored_position).field("sizeDelta", &RectTransform::size_delta);
}
TL_DESCRIBE(Canvas) {}
TL_DESCRIBE(Text) { t.field("text", &Text::text).field("fontSize", &Text::font_size); }
TL_DESCRIBE(Image) { t.field("sprite", &Image::sprite); }
TL_DESCRIBE(Selectable) { t.field("interactable", &Selectable::interactable); }
TL_DESCRIBE(Button) {}
TL_DESCRIBE(Slider) {
  t.field("minValue", &Slider::min_value).field("maxValue", &Slider::max_value).field("wholeNumbers", &Slider::whole_numbers);
}
TL_DESCRIBE(Toggle) {}
TL_DESCRIBE(InputField) { t.field("text", &InputField::text); }
TL_DESCRIBE(ScrollRect) {}

void Binding::fire(const Value& dynamic_arg) const {
  Component* c = target.get();
  if (!c) return;
  const OpInfo* op_info = c->type().find_op(op);
  if (!op_info) {
    c->engine().log("no operation \"" + op + "\" on " + c->type().name);
    return;
  }
  // A fixed argument wins: with arg 2 and a slider at 0.5 the operation gets 2, with an empty arg
  // it gets 0.5. An operation that takes nothing gets arg, never the event's value.
  bool has_fixed = !std::holds_alternative<std::monostate>(arg);
  op_info->call(c, has_fixed || op_info->arg == ArgKind::None ? arg : dynamic_arg);
}

bool Button::click() {
  if (!interactable || !is_active_and_enabled()) return false;
  on_click.fire();
  return true;
}

float Slider::clamp_value(float v) const {
  float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  return v;
}

void Slider::set_value(float v) {
  v = clamp_value(v);
  if (v == value_) return;
  value_ = v;
  on_value_changed.fire(value_);
}

void Slider::set_value_without_notify(float v) { value_ = clamp_value(v); }

void InputField::set_text(const std::string& t) {
  std::string n = t;
  if (character_limit > 0) {
    // The limit counts characters; a cut by bytes would split a multi-byte one.
    size_t chars = 0, i = 0;
    // Continuation bytes are not counted. With a limit of 2, "aéb" stops at the b, index 3, and
    // keeps "aé"; a shorter text runs to its end and stays whole.
    for (; i < n.size(); ++i)
      if ((static_cast<unsigned char>(n[i]) & 0xC0) != 0x80 && chars++ == static_cast<size_t>(character_limit)) break;
    n.resize(i);
  }
  if (n == text) return;
  text = n;
  on_value_changed.fire(text);
}

UiRect layout_rect(const Object& widget, float screen_w, float screen_h, float* scale_out) {
  // Chain from the canvas down to the widget.
  std::vector<const Object*> chain;
  const Canvas* canvas = nullptr;
  for (const Object* o = &widget; o; o = o->parent()) {
    chain.push_back(o);
    if ((canvas = o->get<Canvas>())) break;
  }
  float scale = 1.0f;
  if (canvas) {
    float sw = screen_w / canvas->reference_resolution.x, sh = screen_h / canvas->reference_resolution.y;
    float m = canvas->match_width_or_height;
    // Blends the two ratios as logarithms: a screen twice as wide but equally high, at match 0.5,
    // gives 2^0.5, about 1.41. Match 0 follows the width, 1 the height.
    scale = std::pow(2.0f, std::log2(sw) * (1 - m) + std::log2(sh) * m);
  }
  if (scale_out) *scale_out = scale;
  // Work in screen pixels with y up, then flip at the end.
  UiRect r{0, 0, screen_w, screen_h};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Object* o = *it;
    if (o->get<Canvas>()) continue;
    const RectTransform* rt = o->get<RectTransform>();
    if (!rt) continue;
    float ax0 = r.x + r.w * rt->anchor_min.x, ax1 = r.x + r.w * rt->anchor_max.x;
    float ay0 = r.y + r.h * rt->anchor_min.y, ay1 = r.y + r.h * rt->anchor_max.y;
    float w = (ax1 - ax0) + rt->size_delta.x * scale;
    float h = (ay1 - ay0) + rt->size_delta.y * scale;
    float px = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchored_position.x * scale;
    float py = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchored_position.y * scale;
    // The pivot point is fixed before this scale applies, so the widget grows or shrinks around
    // its pivot.
    Vec3 s = o->local_scale;
    w *= s.x;
    h *= s.y;
    r = {px - w * rt->pivot.x, py - h * rt->pivot.y, w, h};
  }
  return {r.x, screen_h - (r.y + r.h), r.w, r.h};
}

}  // namespace tl
