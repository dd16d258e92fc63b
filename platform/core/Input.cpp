/*
 * Turns presses and releases into held state plus one-frame edges; end_frame must run after the
 * frame's readers, since it drops those edges.
 */
#include "platform/core/Input.h"

namespace tl {

float Input::axis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::press_button(const std::string& name) {
  // insert reports false for a name already held, so a repeated press gives no second down edge.
  if (held_.insert(name).second) down_.insert(name);
}

void Input::release_button(const std::string& name) {
  // Releasing a name that is not held records nothing.
  if (held_.erase(name)) up_.insert(name);
}

void Input::press_key(const std::string& name) {
  if (keys_held_.insert(name).second) keys_down_.insert(name);
}

void Input::release_key(const std::string& name) { keys_held_.erase(name); }

void Input::end_frame() {
  down_.clear();
  up_.clear();
  keys_down_.clear();
  back_pressed = false;
  mouse_wheel = 0;
  // Touches that ended are gone next frame; the rest hold still until they move again.
  std::vector<Touch> kept;
  for (auto& t : touches) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    t.phase = TouchPhase::Stationary;
    t.delta_position = {};
    kept.push_back(t);
  }
  touches.swap(kept);
}

}  // namespace tl
