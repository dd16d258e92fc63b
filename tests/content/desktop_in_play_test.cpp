// The desktop's controls in a real hunt: the pad's triggers fire (with a rumble) and work the
// scope; the window losing the focus pauses the hunt.
#include <gtest/gtest.h>

#include "../hud/gameplay_fixture.h"
#include "render/DesktopControls.h"
#include "shooting/FPSController.h"
#include "shooting/Gun.h"

namespace {

using gameplay_test::Headless;

// Builds a trigger event by hand, so the tests need no real pad; v is how far the trigger is
// pulled.
tl::InputEvent axis(const std::string& name, float v) {
  tl::InputEvent e;
  e.kind = tl::InputEventKind::PadAxis;
  e.key = name;
  e.value = v;
  return e;
}

// The first level in play a second after its briefing, with a pad mapped to a 1280x720 window.
class GamepadInPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    h.open_level(0);
    h.start_play();
    h.play_seconds(1);
    pad.set_mapping(1280, 720, 1280, 720);
  }
  Headless h;
  tl::UiInput ui;
  // Built from ui, so it must stay declared after it: members are initialised in the order they
  // are declared.
  tl::DesktopControls pad{ui};
};

TEST_F(GamepadInPlay, TriggersFireWithARumbleAndWorkTheScope) {
  int rumbles = 0;
  pad.on_shot_rumble = [&] { ++rumbles; };
  // The pad's step comes before the engine's in each frame, so input handed to handle is acted on
  // before the hunt advances.
  auto frame = [&] {
    pad.before_frame(h.engine);
    h.engine.frame(1.0f / 60);
  };

  pad.handle(h.engine, axis("righttrigger", 1));
  frame();
  EXPECT_EQ(rumbles, 1);
  // Two seconds with the trigger still down.
  for (int i = 0; i < 120; ++i) frame();
  EXPECT_EQ(rumbles, 1) << "a held trigger fires once";
  pad.handle(h.engine, axis("righttrigger", 0));
  frame();
  for (int i = 0; i < 180; ++i) frame();  // the bolt is worked
  // A pull short of the full 1 must fire too.
  pad.handle(h.engine, axis("righttrigger", 0.9f));
  frame();
  EXPECT_EQ(rumbles, 2);
  pad.handle(h.engine, axis("righttrigger", 0));

  // Checked before the left trigger is touched, so the scope seen later is that trigger's doing.
  EXPECT_FALSE(tl::DesktopControls::scoped(h.engine));
  pad.handle(h.engine, axis("lefttrigger", 1));
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_TRUE(tl::DesktopControls::scoped(h.engine));
}

tl::InputEvent button(const std::string& name, bool down) {
  tl::InputEvent e;
  e.kind = down ? tl::InputEventKind::PadButtonDown : tl::InputEventKind::PadButtonUp;
  e.key = name;
  return e;
}

TEST_F(GamepadInPlay, ButtonsStepTheZoomHoldTheBreathAndSwitchTheThermalSight) {
  // A frame down and a frame up, so the next press starts from a released button.
  auto press = [&](const std::string& b) {
    pad.handle(h.engine, button(b, true));
    pad.before_frame(h.engine);
    h.engine.frame(1.0f / 60);
    pad.handle(h.engine, button(b, false));
    pad.before_frame(h.engine);
    h.engine.frame(1.0f / 60);
  };
  Gun* gun = h.engine.find_first<Gun>();
  FPSController* look = h.engine.find_first<FPSController>();
  ASSERT_TRUE(gun && look);

  pad.handle(h.engine, axis("lefttrigger", 1));
  for (int i = 0; i < 30; ++i) {
    pad.before_frame(h.engine);
    h.engine.frame(1.0f / 60);
  }
  // The zoom steps below are checked with the scope up, so the test stops here if it is not.
  ASSERT_TRUE(gun->Zooming);
  // Steps are compared with wherever the scope opened, not with a fixed index.
  int step = gun->IndexZoom;
  press("rightshoulder");
  EXPECT_EQ(gun->IndexZoom, step + 1);
  press("leftshoulder");
  EXPECT_EQ(gun->IndexZoom, step);

  // Held across the check instead of using press, which would have let go before the sway could be
  // read.
  pad.handle(h.engine, button("leftstick", true));
  pad.before_frame(h.engine);
  h.engine.frame(1.0f / 60);
  EXPECT_LT(look->breathHolderValtarget, 1.0f) << "held breath steadies the sway";
  pad.handle(h.engine, button("leftstick", false));
  pad.before_frame(h.engine);
  h.engine.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(look->breathHolderValtarget, 1.0f);

  // This flag is static and can outlast a single hunt, so the test looks for a change, not for a
  // set value.
  bool before = LevelsHandler::isInfrared;
  press("y");
  EXPECT_NE(LevelsHandler::isInfrared, before);
}

TEST(DesktopInPlay, LeavingTheWindowPausesTheHunt) {
  Headless h;
  h.open_level(0);
  tl::UiInput ui;
  tl::DesktopControls controls(ui);
  tl::InputEvent lost;
  lost.kind = tl::InputEventKind::FocusLost;
  // Sent first while the briefing is still up, where it must have no effect.
  controls.handle(h.engine, lost);
  h.frames(1);
  EXPECT_FALSE(h.active("Canvas/PausedPanel")) << "the briefing is not the hunt: nothing to pause";

  h.start_play();
  h.play_seconds(1);
  // Without this, the GameStarted check after the pause could pass on a hunt that never began.
  ASSERT_TRUE(Global_Scripts::GameStarted);
  controls.handle(h.engine, lost);
  h.frames(1);
  EXPECT_TRUE(h.active("Canvas/PausedPanel"));
  EXPECT_FALSE(Global_Scripts::GameStarted);
  // Paused time crawls and does not stop: at this scale a real second moves the hunt by a
  // millisecond.
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 0.001f);
}

}  // namespace
