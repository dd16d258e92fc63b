#pragma once
// What the player did this frame: touches, keys, virtual axes and buttons. The window
// fills it from SDL; headless runs fill it from the scenario script.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tl {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int finger_id = 0;
  Vec2 position;
  Vec2 delta_position;
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Touches of this frame.
  std::vector<Touch> touches;
  int touch_count() const { return static_cast<int>(touches.size()); }
  const Touch& touch(int i) const { return touches.at(static_cast<size_t>(i)); }

  // The device's back key (Escape on a desktop) went down this frame.
  bool back_pressed = false;

  // Virtual axes ("Mouse X", "Mouse Y", "Horizontal", "Vertical") and buttons ("Jump", "Fire1").
  float axis(const std::string& name) const;
  void set_axis(const std::string& name, float v) { axes_[name] = v; }
  bool button(const std::string& name) const { return held_.count(name) > 0; }
  bool button_down(const std::string& name) const { return down_.count(name) > 0; }
  bool button_up(const std::string& name) const { return up_.count(name) > 0; }
  void press_button(const std::string& name);
  void release_button(const std::string& name);

  // Keys by name ("r", "left shift", "escape", "f1").
  bool key(const std::string& name) const { return keys_held_.count(name) > 0; }
  bool key_down(const std::string& name) const { return keys_down_.count(name) > 0; }
  void press_key(const std::string& name);
  void release_key(const std::string& name);

  Vec2 mouse_position;
  float mouse_wheel = 0;

  // Clears the per-frame edges; held buttons, keys and axes stay.
  void end_frame();

 private:
  std::map<std::string, float> axes_;
  std::set<std::string> held_, down_, up_;
  std::set<std::string> keys_held_, keys_down_;
};

}  // namespace tl
