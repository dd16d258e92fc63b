#pragma once
// The interface widget model: rectangles, canvases, texts, images, sliders, buttons and
// input fields. Data only; the window draws it and turns pointer events into clicks.
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

// A call bound in scene data: a named operation of a component, with a fixed argument.
struct Binding {
  Ref<Component> target;
  std::string op;
  Value arg;
  // The slider passes its value when the bound operation takes one and no fixed argument is set.
  void fire(const Value& dynamic_arg = {}) const;
};

struct Event {
  std::vector<Binding> bindings;
  void add(Component& target, std::string op, Value arg = {}) { bindings.push_back({Ref<Component>(&target), std::move(op), std::move(arg)}); }
  void fire(const Value& dynamic_arg = {}) const {
    // Copy: a handler may rebind.
    auto list = bindings;
    for (auto& b : list) b.fire(dynamic_arg);
  }
};

// Placement of a widget inside its parent's rectangle, in reference pixels.
class RectTransform : public Component {
  TL_COMPONENT(RectTransform, Component)
 public:
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position;
  Vec2 size_delta{100, 100};

  // Stretches to fill the parent rectangle with the given margins.
  void stretch(float left = 0, float top = 0, float right = 0, float bottom = 0) {
    anchor_min = {0, 0};
    anchor_max = {1, 1};
    pivot = {0.5f, 0.5f};
    anchored_position = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    size_delta = {-(left + right), -(top + bottom)};
  }
  void place(Vec2 anchor, Vec2 pos, Vec2 size, Vec2 piv = {0.5f, 0.5f}) {
    anchor_min = anchor_max = anchor;
    anchored_position = pos;
    size_delta = size;
    pivot = piv;
  }
};

struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;  // y grows downwards, in screen pixels
  bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// The root of a widget tree, scaled to the screen from a reference resolution.
class Canvas : public Component {
  TL_COMPONENT(Canvas, Component)
 public:
  Vec2 reference_resolution{1280, 720};
  float match_width_or_height = 0.5f;
  int sort_order = 0;
};

// Where a widget lands on a screen of this size (y down); the scale is reference px to screen px.
UiRect layout_rect(const Object& widget, float screen_w, float screen_h, float* scale_out = nullptr);

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Component {
  TL_COMPONENT(Text, Component)
 public:
  std::string text;
  int font_size = 24;
  Color color = Color::white();
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool raycast_target = false;
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Component {
  TL_COMPONENT(Image, Component)
 public:
  std::string sprite;  // a texture name; empty draws a plain colour
  Color color = Color::white();
  ImageType image_type = ImageType::Simple;
  FillMethod fill_method = FillMethod::Horizontal;
  bool raycast_target = true;

  float fill_amount() const { return fill_amount_; }
  // The image keeps its fill within 0..1.
  void set_fill_amount(float f) { fill_amount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }

 private:
  float fill_amount_ = 1.0f;
};

class Selectable : public Component {
  TL_COMPONENT(Selectable, Component)
 public:
  bool interactable = true;
};

class Button : public Selectable {
  TL_COMPONENT(Button, Selectable)
 public:
  Event on_click;
  // What a finger tap does: nothing while not interactable or not active.
  bool click();
};

class Slider : public Selectable {
  TL_COMPONENT(Slider, Selectable)
 public:
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  Event on_value_changed;

  float value() const { return value_; }
  // Clamps, rounds when whole numbers are on, and fires the event when the value changes.
  void set_value(float v);
  void set_value_without_notify(float v);
  float normalized_value() const { return max_value > min_value ? (value_ - min_value) / (max_value - min_value) : 0; }
  void set_max_value(float m) {
    max_value = m;
    set_value(value_);
  }

 private:
  float clamp_value(float v) const;
  float value_ = 0;
};

class Toggle : public Selectable {
  TL_COMPONENT(Toggle, Selectable)
 public:
  Event on_value_changed;
  bool is_on() const { return is_on_; }
  void set_is_on(bool on) {
    if (on == is_on_) return;
    is_on_ = on;
    on_value_changed.fire(on);
  }

 private:
  bool is_on_ = false;
};

class InputField : public Selectable {
  TL_COMPONENT(InputField, Selectable)
 public:
  std::string text;
  std::string placeholder;
  int character_limit = 0;
  bool focused = false;
  Event on_end_edit;
  Event on_value_changed;
  void set_text(const std::string& t);
};

// A scrolling container; `content` is moved by drags.
class ScrollRect : public Component {
  TL_COMPONENT(ScrollRect, Component)
 public:
  Ref<Object> content;
  bool horizontal = true;
  bool vertical = false;
};

}  // namespace tl
