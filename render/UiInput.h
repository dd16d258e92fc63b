#pragma once
// Pointers and touches on the interface, the way a finger on a phone works them: the
// topmost raycast target under the pointer takes it, and the nearest button, slider,
// toggle, input field or scroll view above that target acts. Every pointer is also a
// touch in the engine's input (finger 0 is the mouse), for the touch-driven behaviours.
// Positions are frame pixels with y down, the same space as the widget layout.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "render/UiTree.h"

namespace tl {

class UiInput {
 public:
  // The frame size the layout uses this frame.
  void set_frame_size(float width, float height) {
    width_ = width;
    height_ = height;
  }
  float frame_width() const { return width_; }
  float frame_height() const { return height_; }

  // True when the pointer landed on a widget (the 3D view does not get it).
  bool pointer_down(Engine& e, int pointer, Vec2 p);
  void pointer_move(Engine& e, int pointer, Vec2 p);
  // True when the press belonged to the interface.
  bool pointer_up(Engine& e, int pointer, Vec2 p);
  // The wheel over a scroll view moves it; false when no view is under the point.
  bool wheel(Engine& e, Vec2 p, float steps);
  // The pointer is gone without a release (focus lost): nothing clicks.
  void cancel_all(Engine& e);

  // Text typed while a field has focus. False when no field takes it.
  bool text(Engine& e, const std::string& utf8);
  // Editing keys ("backspace", "return", "escape" ...) while a field has focus; true when used.
  bool key(Engine& e, const std::string& key);
  bool editing() const { return focused_.get() != nullptr; }
  InputField* focused_field() const { return focused_.get(); }
  // Ends the edit as Enter would.
  void end_edit(Engine& e);

  // The selectable under a held pointer, for the pressed look.
  const Object* pressed_object() const;
  bool pointer_on_ui(int pointer) const;
  // What the last pointer_down landed on (null for the 3D view) and whether a widget acts on it.
  Object* last_hit() const { return last_hit_.get(); }
  bool last_hit_acts() const { return last_hit_acts_; }

  // Call once before the frame runs: touches that began and ended between two frames end
  // a frame later, so behaviours see both phases.
  void begin_frame(Engine& e);

  // A button or toggle the pointer worked (for recording).
  std::function<void(const Object&)> on_press;

  // Widgets on screen now, topmost last.
  std::vector<UiNode> nodes(Engine& e) const { return collect_ui(e, width_, height_); }

 private:
  struct Press {
    Vec2 start, last;
    bool on_ui = false;
    Ref<Selectable> target;   // the widget that acts
    Ref<ScrollRect> scroll;   // the view a drag moves
    bool dragging = false;    // a drag took over: the press no longer clicks
  };
  UiRect rect_of(const Object& o) const;
  void drag_slider(Slider& s, Vec2 p) const;
  void scroll_by(Engine& e, ScrollRect& s, Vec2 delta) const;
  void focus(Engine& e, InputField* f);
  void touch_down(Engine& e, int pointer, Vec2 p);
  void touch_move(Engine& e, int pointer, Vec2 p);
  void touch_up(Engine& e, int pointer, Vec2 p);

  float width_ = 1280, height_ = 720;
  std::map<int, Press> presses_;
  Ref<InputField> focused_;
  Ref<Object> last_hit_;
  bool last_hit_acts_ = false;
  std::vector<std::pair<int, Vec2>> pending_ends_;
};

}  // namespace tl
