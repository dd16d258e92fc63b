// The window front end: SDL window and GL renderer, sound, desktop controls, and the
// scenario `screenshot` command (offscreen when there is no window).
#include "app/Play.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "app/Scenario.h"
#include "render/Audio.h"
#include "render/DesktopControls.h"
#include "render/FrameSize.h"
#include "render/MixerAudioSink.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Screenshot.h"
#include "render/UiInput.h"
#include "render/Window.h"
#include "platform/settings/PlayerSettings.h"

namespace tl {

namespace {

// What the screenshot command draws with: the play window's renderer, or an offscreen
// one made on the first screenshot of a headless run.
struct ScreenshotTarget {
  GlRenderer* live = nullptr;  // set while `play` runs
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<SceneView> view;
  std::string error;
};
ScreenshotTarget& shot_target() {
  static ScreenshotTarget t;
  return t;
}

std::string take_screenshot(App& app, const std::string& path) {
  ScreenshotTarget& t = shot_target();
  std::string err;
  if (t.live) {
    if (!save_screenshot(*t.live, path, &err)) return "screenshot: " + err;
    return {};
  }
  if (!t.renderer) {
    if (!t.error.empty()) return t.error;
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = 64;
    wo.height = 64;
    t.window = Window::open(wo, &err);
    if (t.window) t.renderer = GlRenderer::create(&err);
    if (!t.renderer) {
      t.window.reset();
      t.error = "screenshot: no offscreen renderer here (" + err + ")";
      return t.error;
    }
    t.view = std::make_unique<SceneView>(t.renderer.get());
  }
  Engine& e = app.engine();
  int w = std::clamp(e.screen.width, 1, 8192), h = std::clamp(e.screen.height, 1, 8192);
  DrawList list;
  t.view->build(e, w, h, list);
  t.renderer->render(list, w, h);
  if (!save_screenshot(*t.renderer, path, &err)) return "screenshot: " + err;
  return {};
}

const bool kScreenshotHook = [] {
  ScenarioRunner::screenshot_hook() = &take_screenshot;
  return true;
}();

// Writes the player's inputs as a scenario that `timberline run` replays frame for frame:
// the play loop runs on the fixed frame clock while recording.
class Recorder {
 public:
  Recorder(const std::string& path, const Options& o) : out_(path) {
    if (!out_) return;
    out_ << "# Recorded by timberline play. Replay: timberline run " << path << " --seed " << o.seed;
    if (o.frame_time != Options{}.frame_time) out_ << " --frame-time " << o.frame_time;
    out_ << "\n# (with the same player data; --fresh if it was recorded on a fresh start)\n";
    if (!o.scene.empty()) out_ << "scene \"" << o.scene << "\"\n";
  }
  bool ok() const { return static_cast<bool>(out_); }

  void action(const std::string& line) {
    if (line == "key back") back_ = true;
    else lines_.push_back(line);
  }
  void press(const Object& o) {
    std::string path = o.name;
    for (const Object* p = o.parent(); p; p = p->parent()) path = p->name + "/" + path;
    lines_.push_back("press \"" + path + "\"");
  }
  // After each frame: the axes that frame read, the actions taken before it, and the frame.
  void after_frame(Engine& e) {
    std::vector<std::string> before;
    for (const char* name : {"Mouse X", "Mouse Y", "Horizontal", "Vertical"}) {
      float v = e.input().axis(name);
      auto [it, fresh] = axes_.emplace(name, 0.0f);
      if (fresh && v == 0) continue;
      if (v != it->second) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "axis \"%s\" %.6g", name, static_cast<double>(v));
        before.emplace_back(buf);
        it->second = v;
      }
    }
    before.insert(before.end(), lines_.begin(), lines_.end());
    lines_.clear();
    if (!before.empty() || back_) flush();
    for (auto& l : before) out_ << l << "\n";
    if (back_) out_ << "key back\n";  // runs its own frame
    else ++pending_;
    back_ = false;
  }
  void finish() {
    flush();
    out_.flush();
  }

 private:
  void flush() {
    if (pending_ > 0) out_ << "frames " << pending_ << "\n";
    pending_ = 0;
  }
  std::ofstream out_;
  std::vector<std::string> lines_;
  std::map<std::string, float> axes_;
  int pending_ = 0;
  bool back_ = false;
};

}  // namespace

int play_in_window(const Options& o) {
  if (std::string p = display_problem(); !p.empty()) {
    std::fprintf(stderr, "%s\n", p.c_str());
    return 1;
  }
  // Only the desktop's own display servers: SDL would otherwise fall back to its offscreen
  // driver when the named display is unreachable, and run with no window anyone can see.
  if (const char* d = std::getenv("SDL_VIDEODRIVER"); !d || !*d) {
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wl && *wl ? "wayland,x11" : "x11");
  }
  // The player's settings file; a broken one is moved aside and said so once.
  Settings& settings = Settings::get();
  std::vector<std::string> settings_problems = settings.open(default_settings_file(), o.settings);
  for (const std::string& p : settings_problems) std::fprintf(stderr, "timberline: settings: %s\n", p.c_str());
  const PlayerSettings& ps = settings.effective();
  WindowOptions wo;
  wo.width = ps.window_width;
  wo.height = ps.window_height;
  wo.full_screen = ps.full_screen;
  wo.vsync = ps.vsync;
  std::string err;
  auto window = Window::open(wo, &err);
  if (!window) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  auto renderer = GlRenderer::create(&err);
  if (!renderer) {
    std::fprintf(stderr, "timberline: cannot draw in this window: %s\n", err.c_str());
    return 1;
  }
  App app(o);
  Engine& e = app.engine();
  for (const std::string& p : settings_problems) e.log("settings: " + p);
  // A piece still baking on its worker arrives a frame later rather than stalling this one;
  // a recording keeps exact frames so its replay matches.
  e.assets().deterministic = !o.record.empty();
  shot_target().live = renderer.get();

  AudioOutput audio;
  MixerAudioSink sink(audio.mixer());
  e.audio_sink = &sink;

  std::unique_ptr<Recorder> recorder;
  if (!o.record.empty()) {
    recorder = std::make_unique<Recorder>(o.record, o);
    if (!recorder->ok()) {
      std::fprintf(stderr, "timberline: cannot write the recording to %s\n", o.record.c_str());
      e.audio_sink = nullptr;
      shot_target().live = nullptr;
      return 2;
    }
  }

  SceneView view(renderer.get());
  UiInput ui;
  DesktopControls controls(ui);
  // A shot from the pad kicks in the hands, where the pad can rumble.
  controls.on_shot_rumble = [&] { window->rumble(0.7f, 1.0f, 140); };
  if (recorder) {
    controls.on_action = [&](const ControlAction& a) { recorder->action(a.command); };
    ui.on_press = [&](const Object& obj) { recorder->press(obj); };
  }

  e.screen.native_width = e.screen.width = window->width();
  e.screen.native_height = e.screen.height = window->height();
  app.start();

  DrawList list;
  InputEvents events;
  bool text_input = false, captured = false;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  bool vsync = SDL_GL_GetSwapInterval() != 0;
  int applied = -1;
  int applied_w = ps.window_width, applied_h = ps.window_height;
  bool running = true;
  while (running) {
    // A change in the settings panel takes effect on the next frame.
    if (settings.revision() != applied) {
      applied = settings.revision();
      const PlayerSettings& now = settings.effective();
      controls.apply(now);
      sink.apply(now);
      if (now.full_screen != window->full_screen()) window->set_full_screen(now.full_screen);
      e.screen.full_screen = window->full_screen();
      // Only a new size from the panel moves the window; a drag by the player stands otherwise.
      if (!window->full_screen() && (now.window_width != applied_w || now.window_height != applied_h)) {
        window->set_size(now.window_width, now.window_height);
        applied_w = now.window_width;
        applied_h = now.window_height;
      }
      SDL_GL_SetSwapInterval(now.vsync ? 1 : 0);
      vsync = SDL_GL_GetSwapInterval() != 0;
    }
    events.clear();
    window->poll(events);
    if (events.quit) break;
    const int ww = window->width(), wh = window->height();
    follow_window_size(e.screen, ww, wh);
    FrameSize fs = frame_size_for(e.screen, ww, wh);
    // The game reads back the size it is drawn at (its layouts and touch pads use it).
    e.screen.width = fs.width;
    e.screen.height = fs.height;
    controls.set_mapping(ww, wh, fs.width, fs.height);
    ui.begin_frame(e);
    for (const InputEvent& ev : events.events) controls.handle(e, ev);
    if (controls.take_full_screen_toggle()) settings.change("display.full_screen", window->full_screen() ? "false" : "true");
    if (ui.editing() != text_input) {
      text_input = ui.editing();
      window->start_text_input(text_input);
    }
    controls.before_frame(e);
    if (Vec2 to; controls.take_pointer_warp(to)) window->warp_pointer(to);
    if (controls.captured() != captured) {
      captured = controls.captured();
      SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    }
    view.set_pressed(ui.pressed_object());

    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // A stall (window dragged, machine busy) must not jump the game ahead.
    dt = recorder ? o.frame_time : std::clamp(dt, 0.0f, 0.1f);
    app.frame(dt, [&] {
      view.build(e, fs.width, fs.height, list);
      renderer->render(list, fs.width, fs.height);
    });
    if (recorder) recorder->after_frame(e);
    renderer->present(ww, wh);
    window->swap();
    sink.sync(e);
    audio.update(dt);

    if (auto share = app.device().take_share_request()) {
      if (SDL_SetClipboardText(share->c_str()) == 0) e.log("Copied to the clipboard: " + *share);
      else e.log(std::string("Could not copy to the clipboard: ") + SDL_GetError());
    }
    if (app.device().quit_requested()) running = false;

    // The player's frame cap paces the loop (the game asks for 60, the default cap); vsync
    // alone would miss a cap below the display's rate, and some displays (a virtual one) do
    // not block on vsync at all.
    int target = settings.effective().frame_cap;
    if (target > 0 || !vsync) {
      double period = 1.0 / (target > 0 ? std::min(target, 1000) : 1000);
      auto due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
      if (Clock::now() < due) std::this_thread::sleep_until(due);
    }
  }
  if (recorder) recorder->finish();
  if (captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  e.audio_sink = nullptr;
  shot_target().live = nullptr;
  audio.mixer().stop_all();
  return 0;
}

}  // namespace tl
