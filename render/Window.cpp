/*
 * Opens an SDL window with a GL context and turns SDL's event queue into the engine's own input
 * events. Opening goes in a fixed order: video subsystem, GL attributes, window, context, GL
 * functions, then gamepads, and the destructor undoes it in reverse. Polling also keeps the list
 * of open pads current and remembers which one was used last, which is the pad that rumbles. Full
 * screen and offscreen state are tracked here so that later calls can be ignored where they do not
 * apply.
 */
#include "render/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "render/Gl.h"

namespace tl {

namespace {
bool env_set(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty string counts as not set.
  return v && *v;
}

std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string display_problem() {
  // An explicitly chosen SDL driver is left to succeed or fail by itself, since it may need
  // neither display variable.
  if (env_set("SDL_VIDEODRIVER")) return {};
  if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) return {};
  return "timberline: no display available (set DISPLAY or use the headless commands)";
}

std::unique_ptr<Window> Window::open(const WindowOptions& opt, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::unique_ptr<Window>();
  };
  if (opt.offscreen) {
    // The hint has to be in place before the video subsystem starts, because the driver is picked
    // there.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  } else if (auto p = display_problem(); !p.empty()) {
    return fail(p);
  }
  int init = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (opt.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // only this window is offscreen
  if (init != 0) return fail(std::string("timberline: cannot open the display: ") + SDL_GetError());

#ifdef TL_GLES
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  // GL attributes only affect windows and contexts created after them, so they all come before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  // From here on `w` owns what has been opened, so an early return releases it through the
  // destructor.
  std::unique_ptr<Window> w(new Window);
  w->offscreen_ = opt.offscreen;
  Uint32 flags = SDL_WINDOW_OPENGL | (opt.offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
  w->window_ = SDL_CreateWindow(opt.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(opt.width, 1), std::max(opt.height, 1), flags);
  // The destructor quits the video subsystem only when a window exists, so this path has to do it
  // itself. The message is copied first because later SDL calls may replace the error text.
  if (!w->window_) {
    std::string why = std::string("timberline: cannot create the window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail(why);
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("timberline: no OpenGL 3.3 core context: ") + SDL_GetError());
  std::string gl_error;
  // GL functions are loaded only now because they need a current context, which
  // SDL_GL_CreateContext has just made.
  if (!gl::load(&gl_error)) return fail("timberline: " + gl_error);
  if (!opt.offscreen) SDL_GL_SetSwapInterval(opt.vsync ? 1 : 0);
  else SDL_GL_SetSwapInterval(0);
  if (opt.full_screen) w->set_full_screen(true);
  // Text events stay off until start_text_input(true) asks for them.
  SDL_StopTextInput();
  // Gamepads are welcome, not needed: without the subsystem the keyboard and mouse still play.
  w->pads_on_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return w;
}

Window::~Window() {
  // Pads are closed before their subsystem quits, and the context goes before its window. Each
  // step checks its own handle or flag because opening may have stopped partway.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
  if (pads_on_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::poll(InputEvents& out) {
  SDL_Event e;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.kind = InputEventKind::Quit;
        out.quit = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // `continue` goes on to the next SDL event without appending anything; `break` leads to
        // the push at the end of the loop.
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // already seen as a finger
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEventKind::PointerDown : InputEventKind::PointerUp;
        ev.button = e.button.button;
        ev.position = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        ev.kind = InputEventKind::PointerMove;
        // Motion reports which buttons are held, not one that changed: this is 1 while the left
        // button is down, even along with others, and otherwise 0.
        ev.button = (e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0;
        ev.position = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        ev.delta = {static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)};
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        ev.kind = e.type == SDL_FINGERDOWN ? InputEventKind::PointerDown
                  : e.type == SDL_FINGERUP ? InputEventKind::PointerUp
                                           : InputEventKind::PointerMove;
        // Finger ids are arbitrary 64-bit values; keep them small and never 0 (the mouse).
        ev.pointer = 1 + static_cast<int>(static_cast<uint64_t>(e.tfinger.fingerId) % 1000000u);
        ev.button = 1;
        // SDL gives finger positions and motion as fractions of the window, so they are scaled to
        // match mouse coordinates: 0.5 across a window 1280 wide becomes 640.
        ev.position = {e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)};
        ev.delta = {e.tfinger.dx * static_cast<float>(w), e.tfinger.dy * static_cast<float>(h)};
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        ev.kind = e.type == SDL_KEYDOWN ? InputEventKind::KeyDown : InputEventKind::KeyUp;
        // SDL names keys like "Left Shift"; lowering them gives the form bindings compare with,
        // "left shift".
        ev.key = lower(SDL_GetKeyName(e.key.keysym.sym));
        ev.repeat = e.key.repeat != 0;
        // The Android back button acts as escape.
        if (e.key.keysym.sym == SDLK_AC_BACK) ev.key = "escape";
        break;
      case SDL_TEXTINPUT:
        ev.kind = InputEventKind::Text;
        ev.key = e.text.text;
        break;
      case SDL_MOUSEWHEEL:
        ev.kind = InputEventKind::Wheel;
        ev.delta = {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
        // Some systems report a reversed scroll direction; negating it keeps the sign the same
        // everywhere.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ev.delta = ev.delta * -1.0f;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          ev.kind = InputEventKind::Resize;
          ev.width = width();
          ev.height = height();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          ev.kind = InputEventKind::FocusLost;
        } else {
          continue;
        }
        break;
      case SDL_CONTROLLERDEVICEADDED: {
        // For this event `which` is a device index, while the removal, button and axis events
        // carry an instance id. The pad must therefore be opened first to learn the id it is
        // stored under. SDL also announces pads that were already plugged in when the subsystem
        // started.
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (!pad) continue;
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        bool known = false;
        for (auto& p : pads_) known = known || p.first == id;
        if (known) {
          // SDL counts opens of one device, so this drops only the extra one and the stored
          // pointer stays valid.
          SDL_GameControllerClose(pad);  // the same pad, announced twice
          continue;
        }
        pads_.push_back({id, pad});
        last_pad_ = id;
        ev.kind = InputEventKind::PadAdded;
        ev.pad = id;
        const char* name = SDL_GameControllerName(pad);
        ev.key = name ? name : "gamepad";
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED: {
        int id = e.cdevice.which;
        auto it = std::find_if(pads_.begin(), pads_.end(), [&](auto& p) { return p.first == id; });
        if (it == pads_.end()) continue;
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        pads_.erase(it);
        // If the pad used last is gone, the most recently added one left takes its place, or -1
        // when there is none.
        if (last_pad_ == id) last_pad_ = pads_.empty() ? -1 : pads_.back().first;
        ev.kind = InputEventKind::PadRemoved;
        ev.pad = id;
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
        // Buttons SDL has no name for are dropped, since the name is all that identifies them in
        // the event.
        if (!name) continue;
        ev.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEventKind::PadButtonDown : InputEventKind::PadButtonUp;
        ev.key = name;
        ev.pad = e.cbutton.which;
        // Buttons choose the pad that rumbles; axis motion does not, so a drifting stick on an
        // idle pad cannot take it over.
        last_pad_ = ev.pad;
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis));
        if (!name) continue;
        ev.kind = InputEventKind::PadAxis;
        ev.key = name;
        // The raw range is -32768 to 32767, so the lowest value would come out just below -1
        // without the clamp.
        ev.value = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        ev.pad = e.caxis.which;
        break;
      }
      default:
        continue;
    }
    out.events.push_back(std::move(ev));
  }
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

bool Window::rumble(float low, float high, int milliseconds) {
  for (auto& [id, pad] : pads_) {
    if (id != last_pad_) continue;
    auto* c = static_cast<SDL_GameController*>(pad);
    if (!SDL_GameControllerHasRumble(c)) return false;
    // Maps 0 to 1 onto SDL's 16-bit strength, clamping first so the cast cannot overflow: 0.5
    // becomes 32767 and 1.5 becomes 65535.
    auto level = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    // A negative duration counts as 0 rather than wrapping to a huge unsigned one.
    return SDL_GameControllerRumble(c, level(low), level(high), static_cast<Uint32>(std::max(milliseconds, 0))) == 0;
  }
  return false;
}

void Window::warp_pointer(Vec2 p) {
  if (!offscreen_) SDL_WarpMouseInWindow(window_, static_cast<int>(p.x), static_cast<int>(p.y));
}

void Window::set_full_screen(bool on) {
  // An offscreen window never goes full screen, and asking for the current state does nothing.
  if (offscreen_ || on == full_screen_) return;
  // The flag changes only when SDL succeeds, so after a failure the same request is tried again.
  // The desktop variant keeps the desktop's resolution instead of switching the display mode.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) full_screen_ = on;
  else SDL_Log("timberline: full screen not available: %s", SDL_GetError());
}

void Window::set_title(const std::string& t) { SDL_SetWindowTitle(window_, t.c_str()); }

void Window::set_size(int w, int h) {
  // Size requests are ignored, not remembered, while in full screen.
  if (full_screen_) return;
  SDL_SetWindowSize(window_, std::max(w, 1), std::max(h, 1));
}

int Window::width() const {
  int w = 0, h = 0;
  // Asked of SDL on each call rather than cached, so it is current right after a resize.
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void Window::start_text_input(bool on) {
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

std::string Window::gl_version() const {
  const GLubyte* v = gl::GetString(GL_VERSION);
  const GLubyte* r = gl::GetString(GL_RENDERER);
  // GetString can return null, which must not reach std::string; "?" stands in for it.
  return std::string(v ? reinterpret_cast<const char*>(v) : "?") + " / " + (r ? reinterpret_cast<const char*>(r) : "?");
}

}  // namespace tl
