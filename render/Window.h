#pragma once
// The game window (or a hidden offscreen one for screenshots) with its GL context, and the
// player's input turned into plain events.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

struct SDL_Window;

namespace tl {

enum class InputEventKind {
  PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text, Wheel, Resize, Quit, FocusLost,
  // Gamepads, through SDL's game controller names: buttons "a", "b", "x", "y", "back",
  // "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup" ...; axes
  // "leftx", "lefty", "rightx", "righty" (-1 to 1, y down) and "lefttrigger", "righttrigger"
  // (0 to 1).
  PadAdded, PadRemoved, PadButtonDown, PadButtonUp, PadAxis
};

struct InputEvent {
  InputEventKind kind = InputEventKind::Quit;
  // Pointers: 0 is the mouse (any button; see `button`), touches are 1 + finger index.
  int pointer = 0;
  int button = 0;        // 1 left, 2 middle, 3 right for the mouse
  Vec2 position;         // window pixels, y down
  Vec2 delta;            // pointer motion, or wheel steps (y up)
  std::string key;       // lower-case key name ("r", "escape", "left shift", "f11"); UTF-8 text for Text;
                         // the button or axis for a pad, its name for PadAdded
  float value = 0;       // PadAxis
  int pad = -1;          // which pad (SDL's instance id)
  bool repeat = false;
  int width = 0, height = 0;  // Resize
};

struct InputEvents {
  std::vector<InputEvent> events;
  bool quit = false;
  void clear() {
    events.clear();
    quit = false;
  }
};

struct WindowOptions {
  std::string title = "Timberline";
  int width = 1280, height = 720;
  bool offscreen = false;  // hidden, on SDL's offscreen driver: needs no display
  bool vsync = true;
  bool full_screen = false;
};

class Window {
 public:
  // Null with a one-line reason in `error` when there is no display or no GL 3.3.
  static std::unique_ptr<Window> open(const WindowOptions& opt, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends this frame's events.
  void poll(InputEvents& out);
  void swap();
  void set_full_screen(bool on);
  bool full_screen() const { return full_screen_; }
  void toggle_full_screen() { set_full_screen(!full_screen_); }
  void set_title(const std::string& t);
  void set_size(int w, int h);
  // Pixels of the drawable area.
  int width() const;
  int height() const;
  bool offscreen() const { return offscreen_; }
  void start_text_input(bool on);
  std::string gl_version() const;

  // Gamepads plugged in now (they come and go at any time).
  int pad_count() const { return static_cast<int>(pads_.size()); }
  // Rumbles the pad used last, where it can; false when it cannot.
  bool rumble(float low, float high, int milliseconds);
  // Puts the mouse pointer at a window point (the pad's menu pointer).
  void warp_pointer(Vec2 window_point);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool offscreen_ = false;
  bool full_screen_ = false;
  bool pads_on_ = false;
  std::vector<std::pair<int, void*>> pads_;  // instance id, SDL_GameController
  int last_pad_ = -1;
};

// Why a window cannot open here, or empty when it can be tried: SDL would otherwise try
// Wayland and X11 in turn with nothing to connect to.
std::string display_problem();

}  // namespace tl
