// A gamepad plugged into the window while the game runs, pressed and pulled out again: a
// virtual controller stands in for the hardware.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/Window.h"

namespace tl {
namespace {

// Polls a real, hidden SDL window while a virtual controller is attached, pressed and detached,
// and checks the pad events that come out. The helper updates SDL's joysticks by hand before each
// poll and collects events until one of the wanted kind appears. It gives up after 50 rounds with
// 2 ms pauses, so a missing event fails a check and does not hang.
std::vector<InputEvent> poll_for(Window& w, InputEventKind kind) {
  std::vector<InputEvent> got;
  for (int i = 0; i < 50; ++i) {
    InputEvents ev;
    SDL_JoystickUpdate();
    w.poll(ev);
    bool found = false;
    for (auto& e : ev.events) {
      got.push_back(e);
      found = found || e.kind == kind;
    }
    if (found) return got;
    SDL_Delay(2);
  }
  return got;
}

// An empty key matches any event of the kind.
bool has(const std::vector<InputEvent>& evs, InputEventKind kind, const std::string& key = {}) {
  for (auto& e : evs)
    if (e.kind == kind && (key.empty() || e.key == key)) return true;
  return false;
}

TEST(WindowGamepad, PluggedInPressedAndPulledOut) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // The hidden window never has the focus; SDL holds back pad input from unfocused windows.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  WindowOptions o;
  o.offscreen = true;
  o.width = 64;
  o.height = 64;
  std::string err;
  auto w = Window::open(o, &err);
  // A machine that cannot open the window skips the test.
  if (!w) GTEST_SKIP() << err;

  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  auto added = poll_for(*w, InputEventKind::PadAdded);
  ASSERT_TRUE(has(added, InputEventKind::PadAdded)) << "hot-plugged pads are opened";
  EXPECT_EQ(w->pad_count(), 1);

  // The test's own handle to the pad, needed to set its virtual buttons and axes.
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_TRUE(joy);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1), 0) << SDL_GetError();
  EXPECT_TRUE(has(poll_for(*w, InputEventKind::PadButtonDown), InputEventKind::PadButtonDown, "a"));
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  auto axes = poll_for(*w, InputEventKind::PadAxis);
  bool trigger = false;
  // 32767 is the top of SDL's axis range, so the value should arrive close to 1.
  for (auto& e : axes) trigger = trigger || (e.kind == InputEventKind::PadAxis && e.key == "righttrigger" && e.value > 0.9f);
  EXPECT_TRUE(trigger);
  EXPECT_FALSE(w->rumble(0.5f, 0.5f, 50)) << "a pad without motors is not rumbled";
  // Gives back the test's handle before the device is detached.
  SDL_JoystickClose(joy);

  SDL_JoystickDetachVirtual(index);
  EXPECT_TRUE(has(poll_for(*w, InputEventKind::PadRemoved), InputEventKind::PadRemoved));
  EXPECT_EQ(w->pad_count(), 0);
}

}  // namespace
}  // namespace tl
