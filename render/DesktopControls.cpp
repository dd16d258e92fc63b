/*
 * Turns window events from mouse, touch, keyboard and gamepad into UI taps, shooting commands and
 * input axes. handle() acts on presses at once but only accumulates motion and held state;
 * before_frame() then converts these into the look and movement axes, so it has to run once per
 * frame after that frame's events. Whether input steers the view or the menus depends on the
 * captured mouse, an enabled FpsInput, the time scale and any full-screen ad. Successful commands
 * are reported through on_action.
 */
#include "render/DesktopControls.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/shooting/FpsInput.h"
#include "platform/shooting/RifleHolder.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/shooting/TouchPad.h"

namespace tl {

namespace {

// A right press that wanders less than this (window pixels) is a click, not a look drag.
constexpr float kClickSlop = 6;
// Sticks rest a little off centre; below this they are at rest.
constexpr float kDeadZone = 0.2f;
// A stick pushed all the way turns the view as fast as this many pixels of mouse motion a
// second, and moves the menu pointer this many frame pixels a second.
constexpr float kPadLookPixels = 900;
constexpr float kPadPointerPixels = 700;
// A trigger fires above this and re-arms below 0.6 of it, that is 0.3, so jitter around the
// threshold cannot fire twice.
constexpr float kTriggerDown = 0.5f;

// The range past the dead zone is stretched back to 0..1 so there is no jump at its edge. For 0.6:
// (0.6 - 0.2) / 0.8 = 0.5, squared to 0.25; -0.6 gives -0.25.
float past_dead_zone(float v) {
  float a = std::fabs(v);
  if (a < kDeadZone) return 0;
  // Squared past the dead zone: fine aim near the centre, full speed at the edge.
  float k = (a - kDeadZone) / (1 - kDeadZone);
  return std::copysign(k * k, v);
}

// Null when the engine has no service set or its ads come from another kind of network, so callers
// test it before use.
HouseAdNetwork* house_ads(Engine& e) {
  ServiceSet* s = services_of(e);
  return s ? dynamic_cast<HouseAdNetwork*>(s->ads) : nullptr;
}

bool on_look_pad(Object& o) {
  // Walks up through the parents, so a hit on a child of an enabled pad counts as the pad.
  for (Object* p = &o; p; p = p->parent())
    if (auto* pad = p->get<TouchPad>(); pad && pad->enabled()) return true;
  return false;
}

// The arrows move too, whatever the movement keys are bound to.
const char* arrow_action(const std::string& k) {
  if (k == "up") return "forward";
  if (k == "down") return "back";
  if (k == "left") return "left";
  if (k == "right") return "right";
  return nullptr;
}

bool is_move_action(const std::string& a) { return a == "forward" || a == "back" || a == "left" || a == "right"; }

// Returns true only if the click was made; a missing, hidden or non-interactable button is left
// alone, and callers then report no action.
bool press_button_named(Engine& e, const std::string& path) {
  Object* o = e.find_any(path);
  if (!o || !o->active_in_hierarchy()) return false;
  auto* b = o->get<Button>();
  if (!b || !b->interactable) return false;
  b->click();
  return true;
}

constexpr const char* kThermalButton = "Canvas/GamePlayUI/Controls/InfraredBtn";

}  // namespace

// Reaches the component by type and operation name through the registry, so a project that lacks
// either one is simply not notified.
void window_focus_lost(Engine& e) {
  const TypeInfo* t = TypeRegistry::get().find("PauseOnBack");
  const OpInfo* op = t ? t->find_op("FocusLost") : nullptr;
  if (!op) return;
  if (Component* c = e.find_component(*t)) op->call(c, Value{});
}

void DesktopControls::apply(const PlayerSettings& s) { settings_ = s; }

// Reads the gun's field by reflection and compares its text form, so a missing type, field or
// component counts as not scoped.
bool DesktopControls::scoped(Engine& e) {
  const TypeInfo* gun = TypeRegistry::get().find("Gun");
  const FieldInfo* zooming = gun ? gun->find_field("Zooming") : nullptr;
  Component* c = gun ? e.find_component(*gun) : nullptr;
  if (!zooming || !c) return false;
  auto v = zooming->get(c);
  return value_to_text(v) == "true";
}

Vec2 DesktopControls::look_axes(Engine& e, Vec2 motion) const {
  float speed = look_sensitivity * (scoped(e) ? settings_.scope_sensitivity : settings_.hip_sensitivity);
  // Screen y grows downwards, the look axis upwards.
  float y = -motion.y * speed;
  // Moving the mouse up by 10 pixels gives motion.y = -10 and a vertical axis of +10 times the
  // speed, or minus that when inverted.
  return {motion.x * speed, settings_.invert_vertical ? -y : y};
}

void DesktopControls::set_mapping(int window_w, int window_h, int frame_w, int frame_h) {
  // Frame pixels per window pixel: a 1600-wide window showing an 800-wide frame gives 0.5. A
  // zero-sized window falls back to 1 and avoids dividing by zero.
  sx_ = window_w > 0 ? static_cast<float>(frame_w) / static_cast<float>(window_w) : 1;
  sy_ = window_h > 0 ? static_cast<float>(frame_h) / static_cast<float>(window_h) : 1;
  ui_.set_frame_size(static_cast<float>(frame_w), static_cast<float>(frame_h));
}

Vec2 DesktopControls::to_frame(Vec2 p) const { return {p.x * sx_, p.y * sy_}; }

bool DesktopControls::rig_present(Engine& e) const {
  FpsInput* in = e.find_first<FpsInput>();
  return in && in->is_active_and_enabled();
}

void DesktopControls::act(Engine& e, const std::string& command) {
  // The callback is optional; commands work the same with nobody listening.
  if (on_action) on_action({command});
}

void DesktopControls::fire(Engine& e) {
  if (shooting_controls::fire(e)) act(e, "fire");
}

void DesktopControls::zoom(Engine& e) {
  if (shooting_controls::zoom(e)) act(e, "zoom");
}

void DesktopControls::zoom_steps(Engine& e, int steps) {
  RifleHolder* h = e.find_first<RifleHolder>();
  if (!h || !h->zoom_slider) return;
  Slider& s = *h->zoom_slider;
  // The slider holds a float, so it is rounded to the nearest step before counting.
  int now = static_cast<int>(std::lround(s.value()));
  int next = std::clamp(now + steps, 0, static_cast<int>(s.max_value));
  // At either end the clamp returns the current step, so nothing is set or reported: with a
  // maximum of 3, one step up from 3 stays at 3.
  if (next != now && shooting_controls::set_zoom_step(e, next)) act(e, "zoom-step " + std::to_string(next));
}

// Gives up the look without touching the axes; before_frame() zeroes them on its next run, once
// nothing is steering the view.
void DesktopControls::release(Engine& e) {
  captured_ = false;
  right_held_ = false;
}

bool DesktopControls::scroll_under(Engine& e, Vec2 p, float steps) { return ui_.wheel(e, p, steps); }

void DesktopControls::handle(Engine& e, const InputEvent& ev) {
  Input& in = e.input();
  switch (ev.kind) {
    case InputEventKind::PointerDown: {
      Vec2 p = to_frame(ev.position);
      // Pointer 0 is the mouse; other ids are touches and must not move the pointer that the wheel
      // and gamepad use.
      if (ev.pointer == 0) pointer_ = p;
      // An ad on screen takes the taps that land on it, a full-screen one every tap.
      if (ev.pointer != 0 || ev.button == 1) {
        HouseAdNetwork* ads = house_ads(e);
        // While the mouse is captured for looking, its position is not a deliberate aim at a
        // banner, so ads are tested only if one fills the screen.
        if (ads && (!captured_ || ads->full_screen_open()) &&
            ads->click_at(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(ui_.frame_width()),
                          static_cast<int>(ui_.frame_height()))) {
          // Remembered so that the matching release is swallowed as well. left_held_ stays false,
          // so moves in between are not sent to the UI.
          if (ev.pointer == 0) mouse_on_ad_ = true;
          return;
        }
      }
      if (ev.pointer != 0) {
        ui_.pointer_down(e, ev.pointer, p);
        return;
      }
      if (ev.button == 1) {
        left_held_ = true;
        if (captured_) {
          fire(e);
          return;
        }
        // An on-screen look pad stands for the view itself on a desktop.
        if (ui_.pointer_down(e, 0, p) && !(ui_.last_hit() && !ui_.last_hit_acts() && on_look_pad(*ui_.last_hit())))
          return;
        // The open view: the first click takes the mouse for looking, later ones fire.
        if (rig_present(e)) {
          captured_ = true;
          // The press may already have been given to the look pad, so it is withdrawn; its release
          // will not reach the UI while captured.
          ui_.cancel_all(e);
        } else {
          fire(e);
        }
      } else if (ev.button == 3) {
        // Captured, a right press zooms immediately. Otherwise the button may be starting a look
        // drag, so the choice waits for the release.
        if (captured_) {
          zoom(e);
          return;
        }
        right_held_ = true;
        right_dragged_ = false;
        right_start_ = ev.position;
      }
      return;
    }
    case InputEventKind::PointerMove: {
      Vec2 p = to_frame(ev.position);
      if (ev.pointer != 0) {
        ui_.pointer_move(e, ev.pointer, p);
        return;
      }
      pointer_ = p;
      // Input measures y from the bottom: in a frame 600 high, a pointer 100 from the top is
      // stored as 500.
      in.mouse_position = {p.x, static_cast<float>(ui_.frame_height()) - p.y};
      if (captured_ || right_held_) {
        // Several moves can arrive within a frame, so deltas are summed here and consumed once in
        // before_frame().
        look_ = look_ + ev.delta;
        if (right_held_) {
          Vec2 d = ev.position - right_start_;
          // Measured from the press point in window pixels, and it latches: 5 pixels is still a
          // click, while 7 is a drag even if the mouse comes back.
          if (std::fabs(d.x) > kClickSlop || std::fabs(d.y) > kClickSlop) right_dragged_ = true;
        }
      }
      if (left_held_ && !captured_) ui_.pointer_move(e, 0, p);
      return;
    }
    case InputEventKind::PointerUp: {
      Vec2 p = to_frame(ev.position);
      if (ev.pointer != 0) {
        ui_.pointer_up(e, ev.pointer, p);
        return;
      }
      if (ev.button == 1) {
        left_held_ = false;
        if (mouse_on_ad_) {
          mouse_on_ad_ = false;
          return;
        }
        // The UI holds no press for the captured mouse, so it gets no release either.
        if (captured_) return;
        ui_.pointer_up(e, 0, p);
      } else if (ev.button == 3) {
        if (right_held_ && !right_dragged_ && !captured_) zoom(e);
        right_held_ = false;
      }
      return;
    }
    case InputEventKind::Wheel: {
      if (ev.delta.y == 0) return;
      // A scrollable element under the pointer takes the wheel first; the zoom sees only what the
      // UI did not use.
      if (!captured_ && scroll_under(e, pointer_, ev.delta.y)) return;
      in.mouse_wheel += ev.delta.y;
      // One zoom step per event whatever the size of the delta; the full amount goes into
      // mouse_wheel.
      zoom_steps(e, ev.delta.y > 0 ? 1 : -1);
      return;
    }
    case InputEventKind::KeyDown:
      key_down(e, ev.key, ev.repeat);
      return;
    case InputEventKind::KeyUp:
      key_up(e, ev.key);
      return;
    case InputEventKind::Text:
      ui_.text(e, ev.key);
      return;
    case InputEventKind::PadAdded:
      ++pads_;
      e.log("gamepad connected: " + ev.key);
      return;
    case InputEventKind::PadRemoved:
      pads_ = std::max(0, pads_ - 1);
      e.log("gamepad disconnected");
      // Nothing stays pressed on a pad that has gone.
      for (std::string b : std::set<std::string>(pad_held_)) pad_button(e, b, false);
      pad_axes_.clear();
      return;
    case InputEventKind::PadButtonDown:
      pad_button(e, ev.key, true);
      return;
    case InputEventKind::PadButtonUp:
      pad_button(e, ev.key, false);
      return;
    case InputEventKind::PadAxis:
      pad_axes_[ev.key] = ev.value;
      return;
    case InputEventKind::FocusLost: {
      // Nothing stays held while the player is in another window.
      std::set<std::string> keys = held_keys_;
      for (const std::string& k : keys) key_up(e, k);
      ui_.cancel_all(e);
      left_held_ = right_held_ = false;
      release(e);
      window_focus_lost(e);
      return;
    }
    default:
      return;
  }
}

void DesktopControls::key_down(Engine& e, const std::string& k, bool repeat) {
  if (k.empty()) return;
  std::string action = settings_.action_for_key(k);
  // Checked before text editing, so the key works inside a text field; repeats are ignored so that
  // holding it does not flip back and forth.
  if (action == "full_screen") {
    if (!repeat) full_screen_toggle_ = true;
    return;
  }
  // An edited field takes the key, repeats included, so holding a key keeps acting on the text.
  // Such keys are not recorded as held.
  if (ui_.editing()) {
    ui_.key(e, k);
    return;
  }
  if (repeat) return;
  Input& in = e.input();
  held_keys_.insert(k);
  in.press_key(k);
  if (k == "escape" || k == "ac back") {
    in.back_pressed = true;
    release(e);
    act(e, "key back");
  } else if (action == "reload") {
    if (shooting_controls::reload(e)) act(e, "reload");
  } else if (action == "hold_breath") {
    // The flag is set only when the hold really began, so that releasing the key ends a hold this
    // key started.
    if (!breath_ && shooting_controls::hold_breath(e, true)) {
      breath_ = true;
      act(e, "hold-breath on");
    }
  } else if (action == "jump") {
    in.press_button("Jump");
  } else if (action == "zoom") {
    zoom(e);
  } else if (action == "thermal") {
    if (press_button_named(e, kThermalButton)) act(e, std::string("press ") + kThermalButton);
  }
}

void DesktopControls::key_up(Engine& e, const std::string& k) {
  // Ignores releases of keys not recorded on press, such as those that went to a text field or
  // switched full screen.
  if (!held_keys_.erase(k)) return;
  Input& in = e.input();
  in.release_key(k);
  std::string action = settings_.action_for_key(k);
  if (action == "hold_breath" && breath_) {
    breath_ = false;
    if (shooting_controls::hold_breath(e, false)) act(e, "hold-breath off");
  } else if (action == "jump") {
    in.release_button("Jump");
  }
}

// The view is the pad's while a rig is playing; otherwise the pad steers the menu pointer.
bool DesktopControls::looking(Engine& e) const {
  HouseAdNetwork* ads = house_ads(e);
  // A time scale near zero means the game is stopped, so the pad then works the menus although the
  // rig is still present.
  return rig_present(e) && e.time().time_scale > 0.01f && !(ads && ads->full_screen_open());
}

void DesktopControls::pad_button(Engine& e, const std::string& b, bool down) {
  // The set filters duplicates: a second press without a release, or a release without a press,
  // goes no further.
  if (down && !pad_held_.insert(b).second) return;
  if (!down && !pad_held_.erase(b)) return;
  Input& in = e.input();
  if (b == "start" || b == "b" || b == "back") {
    if (down) {
      in.back_pressed = true;
      release(e);
      act(e, "key back");
    }
    return;
  }
  if (!looking(e)) {
    // Menus: A taps where the pointer is.
    if (b == "a") {
      // Remembers whether the UI accepted the press, so the release and any drag are sent only for
      // a tap it is tracking.
      if (down) pad_tapping_ = ui_.pointer_down(e, 0, pointer_);
      else if (pad_tapping_) ui_.pointer_up(e, 0, pointer_);
      if (!down) pad_tapping_ = false;
    }
    return;
  }
  if (!down) {
    if (b == "leftstick" && pad_breath_) {
      pad_breath_ = false;
      if (shooting_controls::hold_breath(e, false)) act(e, "hold-breath off");
    } else if (b == "a") {
      in.release_button("Jump");
    }
    return;
  }
  if (b == "x") {
    if (shooting_controls::reload(e)) act(e, "reload");
  } else if (b == "y") {
    if (press_button_named(e, kThermalButton)) act(e, std::string("press ") + kThermalButton);
  } else if (b == "rightshoulder") {
    zoom_steps(e, 1);
  } else if (b == "leftshoulder") {
    zoom_steps(e, -1);
  } else if (b == "leftstick") {
    if (!pad_breath_ && shooting_controls::hold_breath(e, true)) {
      pad_breath_ = true;
      act(e, "hold-breath on");
    }
  } else if (b == "a") {
    in.press_button("Jump");
  }
}

void DesktopControls::pad_frame(Engine& e) {
  if (pad_axes_.empty() && pad_held_.empty()) return;
  auto axis = [&](const char* n) {
    auto it = pad_axes_.find(n);
    return it == pad_axes_.end() ? 0.0f : it->second;
  };
  // Unscaled time keeps the pointer moving when the game is paused. The cap of 0.1 s limits one
  // slow frame to 70 pixels at full stick.
  const float dt = std::clamp(e.time().unscaled_delta_time, 0.0f, 0.1f);
  if (!looking(e)) {
    // The pointer: the stick, or the cross a step at a time.
    float x = past_dead_zone(axis("leftx")), y = past_dead_zone(axis("lefty"));
    // The cross adds half a stick's deflection, 350 frame pixels a second, on top of whatever the
    // stick gives.
    if (pad_held_.count("dpleft")) x -= 0.5f;
    if (pad_held_.count("dpright")) x += 0.5f;
    if (pad_held_.count("dpup")) y -= 0.5f;
    if (pad_held_.count("dpdown")) y += 0.5f;
    if (x != 0 || y != 0) {
      pointer_.x = std::clamp(pointer_.x + x * kPadPointerPixels * dt, 0.0f, ui_.frame_width());
      pointer_.y = std::clamp(pointer_.y + y * kPadPointerPixels * dt, 0.0f, ui_.frame_height());
      if (pad_tapping_) ui_.pointer_move(e, 0, pointer_);
      warp_ = true;
    }
    return;
  }
  // Looking: as if the mouse had moved this far.
  Vec2 stick{past_dead_zone(axis("rightx")), past_dead_zone(axis("righty"))};
  // Uses the same accumulator as the mouse, so sensitivity and inversion apply equally. Full
  // deflection over 0.02 s adds 18 pixels.
  look_ = look_ + stick * (kPadLookPixels * dt);
  // Lets before_frame() apply this motion even though the mouse is not captured.
  if (stick.x != 0 || stick.y != 0) pad_moved_ = true;
  // This local hides the member function of the same name, which is why the call below is
  // qualified. The rumble follows only a shot that was accepted.
  float fire = axis("righttrigger"), scope = axis("lefttrigger");
  if (fire > kTriggerDown && !pad_fire_) {
    pad_fire_ = true;
    if (shooting_controls::fire(e)) {
      act(e, "fire");
      if (on_shot_rumble) on_shot_rumble();
    }
  } else if (fire < kTriggerDown * 0.6f) {
    pad_fire_ = false;
  }
  if (scope > kTriggerDown && !pad_scope_) {
    pad_scope_ = true;
    zoom(e);
  } else if (scope < kTriggerDown * 0.6f) {
    pad_scope_ = false;
  }
}

void DesktopControls::before_frame(Engine& e) {
  Input& in = e.input();
  // Runs first so that the stick's motion is in look_ before the axes are computed.
  pad_frame(e);
  // The view leaves with the rig (a menu, a cut-scene) or when an ad covers the screen.
  if (captured_) {
    HouseAdNetwork* ads = house_ads(e);
    if (!rig_present(e) || (ads && ads->full_screen_open()) || e.time().time_scale <= 0) release(e);
  }
  if (captured_ || right_held_ || pad_moved_) {
    pad_moved_ = false;
    Vec2 axes = look_axes(e, look_);
    in.set_axis("Mouse X", axes.x);
    in.set_axis("Mouse Y", axes.y);
    looked_ = true;
  } else if (looked_) {
    in.set_axis("Mouse X", 0);
    in.set_axis("Mouse Y", 0);
    looked_ = false;
  }
  // Cleared even when unused, so motion from a frame without looking cannot make the view jump
  // later.
  look_ = {};

  // A set of actions, not keys: an arrow and a bound key that both mean forward still give 1, not
  // 2.
  std::set<std::string> moving;
  for (const std::string& k : held_keys_) {
    const char* arrow = arrow_action(k);
    std::string a = arrow ? arrow : settings_.action_for_key(k);
    if (is_move_action(a)) moving.insert(a);
  }
  float h = (moving.count("right") ? 1.0f : 0.0f) - (moving.count("left") ? 1.0f : 0.0f);
  float v = (moving.count("forward") ? 1.0f : 0.0f) - (moving.count("back") ? 1.0f : 0.0f);
  // Opposite keys cancel to 0 but still count as keyboard movement, so the left stick does not
  // take over.
  bool any = !moving.empty();
  if (!any && looking(e)) {
    // The left stick walks; up on the stick is forward.
    auto sx = pad_axes_.find("leftx"), sy = pad_axes_.find("lefty");
    h = sx == pad_axes_.end() ? 0.0f : past_dead_zone(sx->second);
    v = sy == pad_axes_.end() ? 0.0f : -past_dead_zone(sy->second);
    any = h != 0 || v != 0;
  }
  // The extra pass through moved_ writes the final zeros when movement stops; afterwards the axes
  // are left untouched.
  if (any || moved_) {
    in.set_axis("Horizontal", h);
    in.set_axis("Vertical", v);
    moved_ = any;
  }
}

}  // namespace tl
