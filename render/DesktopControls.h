#pragma once
// Mouse and keyboard for a desktop player, on top of the phone-style interface input.
//
// The keys and look speeds are the player's settings (apply()); the defaults are below.
// Looking: while the game has a player rig, a left click on the open view takes the mouse
// (the pointer hides, mouse motion turns the view, every left click fires, right click
// works the scope); Escape gives the mouse back and is the device's back key. Without
// taking the mouse, dragging with the right button held looks around too, and a short
// right click works the scope. The wheel steps the zoom (or scrolls a list under the
// pointer). R reloads, holding left Shift holds the breath, WASD or the arrows move,
// Space jumps, F11 switches full screen, and every key also reaches the game by name
// (F3 shows the frame-time overlay).
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/core/Engine.h"
#include "platform/settings/PlayerSettings.h"
#include "render/UiInput.h"
#include "render/Window.h"

namespace tl {

// What a replay needs to repeat the player's actions (see the play recorder).
struct ControlAction {
  std::string command;  // "fire", "zoom", "reload", "zoom-step 2", "hold-breath on", "key back", "press Canvas/Play"
};

// The window lost the focus: the game's components that care (the gameplay pause) hear it.
void window_focus_lost(Engine& e);

class DesktopControls {
 public:
  explicit DesktopControls(UiInput& ui) : ui_(ui) {}

  // Axis units per pixel of mouse motion: about 0.15 degrees a pixel with the look controller's
  // sensitivity, a desktop mouse feel (the touch pads turn finger motion much faster).
  float look_sensitivity = 0.01f;

  // The player's keys, look speeds (without and through the scope) and vertical inversion.
  void apply(const PlayerSettings& s);
  // Whether the rifle is looking through its scope now.
  static bool scoped(Engine& e);
  // The look axes for mouse motion in window pixels, with the player's speed and inversion.
  Vec2 look_axes(Engine& e, Vec2 motion) const;

  // Window pixels to frame pixels (the frame may be smaller: adaptive resolution).
  void set_mapping(int window_w, int window_h, int frame_w, int frame_h);
  Vec2 to_frame(Vec2 window_point) const;

  void handle(Engine& e, const InputEvent& ev);
  // After the frame's events, before the frame runs: virtual axes and held keys.
  void before_frame(Engine& e);

  // Whether the mouse should be held by the window now (relative mouse mode).
  bool captured() const { return captured_; }
  void release(Engine& e);
  // Set by F11; the window acts on it.
  bool take_full_screen_toggle() {
    bool t = full_screen_toggle_;
    full_screen_toggle_ = false;
    return t;
  }

  // Every player action as a scenario command, for recording.
  std::function<void(const ControlAction&)> on_action;

  // Gamepad: the left stick moves and the right stick looks; the right trigger fires, the
  // left trigger works the scope, the shoulders step the zoom, X reloads, Y switches the
  // thermal sight, a press on the left stick holds the breath and A jumps. Start and B are
  // the back key. In the menus the left stick (or the pad's cross) steers a pointer and A taps.
  // A shot from the pad asks for a short rumble.
  std::function<void()> on_shot_rumble;
  // Where the window should put the mouse pointer for the pad's menu pointer, once.
  bool take_pointer_warp(Vec2& window_point) {
    if (!warp_) return false;
    warp_ = false;
    window_point = {pointer_.x / sx_, pointer_.y / sy_};
    return true;
  }
  int pads() const { return pads_; }

 private:
  bool rig_present(Engine& e) const;
  void act(Engine& e, const std::string& command);
  void fire(Engine& e);
  void zoom(Engine& e);
  void zoom_steps(Engine& e, int steps);
  void key_down(Engine& e, const std::string& k, bool repeat);
  void key_up(Engine& e, const std::string& k);
  bool scroll_under(Engine& e, Vec2 p, float steps);
  void pad_button(Engine& e, const std::string& b, bool down);
  void pad_frame(Engine& e);
  bool looking(Engine& e) const;

  UiInput& ui_;
  float sx_ = 1, sy_ = 1;
  bool captured_ = false;
  bool right_held_ = false, right_dragged_ = false;
  Vec2 right_start_;
  bool left_held_ = false;
  bool mouse_on_ad_ = false;
  Vec2 pointer_;            // frame pixels
  Vec2 look_;               // motion gathered this frame, window pixels
  bool looked_ = false;     // the look axes are ours to reset
  bool moved_ = false;      // the move axes are ours to reset
  bool breath_ = false;
  bool full_screen_toggle_ = false;
  std::set<std::string> held_keys_;
  PlayerSettings settings_;
  // Pad state.
  int pads_ = 0;
  std::map<std::string, float> pad_axes_;
  std::set<std::string> pad_held_;
  bool pad_fire_ = false, pad_scope_ = false, pad_breath_ = false, pad_moved_ = false, pad_tapping_ = false;
  bool warp_ = false;
};

}  // namespace tl
