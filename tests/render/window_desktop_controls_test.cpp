// Mouse and keyboard on a desktop: what takes the mouse, where clicks go, which axes and
// keys reach the game. Events are fed as the window would deliver them.
#include <gtest/gtest.h>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/shooting/FpsInput.h"
#include "platform/shooting/TouchPad.h"
#include "render/DesktopControls.h"

// Feeds window events to DesktopControls and reads the outcome from the engine's Input, from
// UiInput and from a click counter. Events go in through handle; before_frame turns held keys,
// sticks and gathered motion into axes, so axes are read after it and before the next one. Whether
// the mouse is captured decides where a click goes: to the widgets while it is free, to the game
// once it is taken. The fixture supplies a canvas, the counter and a player object, whose presence
// tells play from menus.
class WindowClickProbe : public tl::Behaviour {
  TL_COMPONENT(WindowClickProbe, tl::Behaviour)
 public:
  int clicks = 0;
  void Hit() { ++clicks; }
};
TL_DESCRIBE(WindowClickProbe) { t.op("Hit", &WindowClickProbe::Hit); }

namespace tl {
namespace {

// Button 1 clicks, button 3 looks while dragged, and moves pass 0. Looking is measured from delta,
// not from the change in position.
InputEvent pointer(InputEventKind k, Vec2 p, int button = 1, Vec2 delta = {}) {
  InputEvent e;
  e.kind = k;
  e.position = p;
  e.button = button;
  e.delta = delta;
  return e;
}
InputEvent key(InputEventKind k, const std::string& name) {
  InputEvent e;
  e.kind = k;
  e.key = name;
  return e;
}

class DesktopControlsTest : public ::testing::Test {
 protected:
  Engine e;
  UiInput ui;
  // Built on ui, so it has to be declared after it: members are constructed in the order of
  // declaration.
  DesktopControls controls{ui};
  Object* canvas = nullptr;
  Object* player = nullptr;
  WindowClickProbe* probe = nullptr;

  void SetUp() override {
    e.echo_log = false;
    e.register_scene("Desk", 0, [this](Scene& s) {
      Object& c = s.create("Canvas");
      c.add<Canvas>();
      c.add<RectTransform>();
      canvas = &c;
      probe = &s.create("Probe").add<WindowClickProbe>();
      player = &s.create("Player");
      // This component marks the player rig; with the object inactive the controls behave as in a
      // menu.
      player->add<FpsInput>();
    });
    e.open_scene("Desk");
    // Window and frame have the same size here, so event positions are frame pixels one to one.
    controls.set_mapping(1280, 720, 1280, 720);
  }
  Object& widget(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
    Object& o = e.active_scene()->create(name, canvas);
    o.add<RectTransform>().place(anchor, pos, size);
    o.add<Image>();
    return o;
  }
  void click(Vec2 p, int button = 1) {
    controls.handle(e, pointer(InputEventKind::PointerDown, p, button));
    controls.handle(e, pointer(InputEventKind::PointerUp, p, button));
  }
  // Keeps the order of the running game: input is settled first, then the engine's frame uses it.
  void frame() {
    controls.before_frame(e);
    e.frame(1.0f / 60);
  }
};

TEST_F(DesktopControlsTest, ClickOnTheViewTakesTheMouseForLookingAndEscapeGivesItBack) {
  // Anchored to the top right corner, so its centre is at (1280 - 60, 60) = (1220, 60).
  widget("Pause", {1, 1}, {-60, -60}, {80, 80}).add<Button>().on_click.add(*probe, "Hit");
  click({1220, 60});
  EXPECT_EQ(probe->clicks, 1) << "widgets still work before the mouse is taken";
  EXPECT_FALSE(controls.captured());

  click({640, 360});
  EXPECT_TRUE(controls.captured()) << "a click on the open view takes the mouse";
  controls.handle(e, pointer(InputEventKind::PointerMove, {700, 360}, 0, {60, -20}));
  controls.before_frame(e);
  EXPECT_FLOAT_EQ(e.input().axis("Mouse X"), 60 * controls.look_sensitivity);
  // Window y grows downwards, so a delta of -20 is an upward move and must read as +20.
  EXPECT_FLOAT_EQ(e.input().axis("Mouse Y"), 20 * controls.look_sensitivity) << "moving the mouse up looks up";
  // before_frame has already run for this frame, so the engine is stepped alone; the full frame
  // after it has no new motion and must read 0.
  e.frame(1.0f / 60);
  frame();
  EXPECT_EQ(e.input().axis("Mouse X"), 0) << "no motion, no turning";

  click({1220, 60});
  EXPECT_EQ(probe->clicks, 1) << "with the mouse taken, clicks are shots, not taps on widgets";

  controls.handle(e, key(InputEventKind::KeyDown, "escape"));
  // Set as soon as the event is handled, without waiting for before_frame.
  EXPECT_TRUE(e.input().back_pressed);
  EXPECT_FALSE(controls.captured());
  controls.handle(e, key(InputEventKind::KeyUp, "escape"));
  frame();
  EXPECT_FALSE(e.input().back_pressed) << "the back key lasts one frame";

  click({640, 360});
  ASSERT_TRUE(controls.captured());
  player->set_active(false);
  frame();
  EXPECT_FALSE(controls.captured()) << "the mouse comes back when the player rig goes (menus, cut-scenes)";
}

TEST_F(DesktopControlsTest, ThePlayersKeysAndLookSpeedSteer) {
  PlayerSettings ps;
  ASSERT_FALSE(ps.bind("forward", "i"));
  ps.hip_sensitivity = 2;
  ps.invert_vertical = true;
  controls.apply(ps);

  struct Case {
    const char* key;
    float vertical;
  };
  // "w" gives 0 because the new binding replaces it, while the up arrow still works beside "i" and
  // "s" keeps its default.
  for (Case c : {Case{"i", 1}, Case{"w", 0}, Case{"up", 1}, Case{"s", -1}}) {
    controls.handle(e, key(InputEventKind::KeyDown, c.key));
    controls.before_frame(e);
    EXPECT_FLOAT_EQ(e.input().axis("Vertical"), c.vertical) << c.key;
    controls.handle(e, key(InputEventKind::KeyUp, c.key));
    // The key is up again before this frame, so no case inherits the axis of the one before.
    frame();
  }

  click({640, 360});
  ASSERT_TRUE(controls.captured());
  controls.handle(e, pointer(InputEventKind::PointerMove, {700, 340}, 0, {60, -20}));
  controls.before_frame(e);
  // The hip sensitivity multiplies the base look speed: 60 x 2 = 120 times look_sensitivity.
  EXPECT_FLOAT_EQ(e.input().axis("Mouse X"), 60 * 2 * controls.look_sensitivity);
  EXPECT_FLOAT_EQ(e.input().axis("Mouse Y"), -20 * 2 * controls.look_sensitivity) << "inverted: moving up looks down";
}

// The same id on every event ties them to one pad; the removal below carries no name.
InputEvent pad(InputEventKind k, const std::string& name, float value = 0) {
  InputEvent e;
  e.kind = k;
  e.key = name;
  e.value = value;
  e.pad = 7;
  return e;
}

TEST_F(DesktopControlsTest, APadLooksMovesAndGoesBack) {
  controls.handle(e, pad(InputEventKind::PadAdded, "Test Pad"));
  EXPECT_EQ(controls.pads(), 1);
  struct Case {
    const char* axis;
    float value;
    const char* game_axis;
    int sign;  // of the game axis: 0 for none (inside the dead zone)
  };
  // Only the direction is checked, not the size. Stick y is negative upwards, so -1 on "righty" or
  // "lefty" must come out positive, and 0.1 and 0.15 must fall inside the dead zone.
  const Case cases[] = {
      {"rightx", 1, "Mouse X", 1},   {"rightx", -0.6f, "Mouse X", -1}, {"righty", -1, "Mouse Y", 1},  // up looks up
      {"rightx", 0.1f, "Mouse X", 0}, {"leftx", 0.8f, "Horizontal", 1}, {"lefty", -1, "Vertical", 1},  // up walks on
      {"lefty", 0.15f, "Vertical", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.value));
    frame();  // a frame's length for the stick's rate
    controls.handle(e, pad(InputEventKind::PadAxis, c.axis, c.value));
    controls.before_frame(e);
    float v = e.input().axis(c.game_axis);
    if (c.sign == 0) EXPECT_EQ(v, 0);
    else EXPECT_GT(v * static_cast<float>(c.sign), 0);
    // Centres the stick again, as its last value holds until another event arrives.
    controls.handle(e, pad(InputEventKind::PadAxis, c.axis, 0));
    frame();
  }
  // The player's look settings hold for the pad too.
  PlayerSettings ps;
  ps.invert_vertical = true;
  controls.apply(ps);
  frame();
  controls.handle(e, pad(InputEventKind::PadAxis, "righty", -1));
  controls.before_frame(e);
  // The same push gave a positive value in the table above; inversion flips it.
  EXPECT_LT(e.input().axis("Mouse Y"), 0);
  controls.handle(e, pad(InputEventKind::PadAxis, "righty", 0));

  for (const char* back : {"start", "b"}) {
    // Clears the back press of the previous round, which would otherwise let the next check pass
    // by itself.
    frame();
    controls.handle(e, pad(InputEventKind::PadButtonDown, back));
    EXPECT_TRUE(e.input().back_pressed) << back;
    controls.handle(e, pad(InputEventKind::PadButtonUp, back));
  }
  // Pulled out with the stick held: the walk stops.
  controls.handle(e, pad(InputEventKind::PadAxis, "lefty", -1));
  controls.before_frame(e);
  // No axis event returns the stick to 0, so the removal itself has to drop the held value.
  controls.handle(e, pad(InputEventKind::PadRemoved, ""));
  controls.before_frame(e);
  EXPECT_EQ(e.input().axis("Vertical"), 0);
  EXPECT_EQ(controls.pads(), 0);
}

TEST_F(DesktopControlsTest, InMenusThePadSteersAPointerAndATaps) {
  player->set_active(false);  // a menu: no rig
  // Centre at x 640 + 200 = 840, so the button spans x 780 to 900 and y 320 to 400.
  widget("Play", {0.5f, 0.5f}, {200, 0}, {120, 80}).add<Button>().on_click.add(*probe, "Hit");
  // Gives the pointer its starting place, 140 pixels left of the button.
  controls.handle(e, pointer(InputEventKind::PointerMove, {640, 360}, 0));
  controls.handle(e, pad(InputEventKind::PadAxis, "leftx", 1));
  Vec2 warp;
  for (int i = 0; i < 30 && probe->clicks == 0; ++i) {
    frame();
    controls.before_frame(e);
    ASSERT_TRUE(controls.take_pointer_warp(warp)) << "the mouse pointer follows, so the player sees it";
    // Stops at the first position past 830; a step may overshoot by up to 70 and still be on the
    // button. The limit of 30 rounds keeps a pointer that does not move from looping forever.
    if (warp.x > 830) break;
  }
  // Centred before the press, so that the pointer stays where it was measured.
  controls.handle(e, pad(InputEventKind::PadAxis, "leftx", 0));
  EXPECT_GT(warp.x, 790);
  EXPECT_LT(warp.x, 900);
  EXPECT_NEAR(warp.y, 360, 1);
  controls.handle(e, pad(InputEventKind::PadButtonDown, "a"));
  controls.handle(e, pad(InputEventKind::PadButtonUp, "a"));
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(e.input().axis("Mouse X"), 0) << "the stick steers the pointer, not a view";
}

TEST_F(DesktopControlsTest, RightDragLooksWithoutTakingTheMouse) {
  controls.handle(e, pointer(InputEventKind::PointerDown, {400, 300}, 3));
  controls.handle(e, pointer(InputEventKind::PointerMove, {450, 300}, 0, {50, 0}));
  controls.before_frame(e);
  EXPECT_FLOAT_EQ(e.input().axis("Mouse X"), 50 * controls.look_sensitivity);
  controls.handle(e, pointer(InputEventKind::PointerUp, {450, 300}, 3));
  // The motion was used up by the previous before_frame; the axis does not keep it.
  controls.before_frame(e);
  EXPECT_EQ(e.input().axis("Mouse X"), 0);
  EXPECT_FALSE(controls.captured());
}

TEST_F(DesktopControlsTest, LookPadStandsForTheView) {
  Object& pad = widget("CameraControlPad", {0.5f, 0.5f}, {}, {760, 500});
  // An invisible pad over the centre of the screen would otherwise take the click as a widget
  // does; it has to count as open view.
  pad.get<Image>()->color = Color::clear();
  pad.add<TouchPad>();
  click({640, 360});
  EXPECT_TRUE(controls.captured());
}

TEST_F(DesktopControlsTest, KeysMoveJumpAndReachTheGameByName) {
  controls.handle(e, key(InputEventKind::KeyDown, "w"));
  controls.handle(e, key(InputEventKind::KeyDown, "a"));
  controls.handle(e, key(InputEventKind::KeyDown, "space"));
  controls.handle(e, key(InputEventKind::KeyDown, "f3"));
  controls.before_frame(e);
  EXPECT_EQ(e.input().axis("Vertical"), 1);
  EXPECT_EQ(e.input().axis("Horizontal"), -1);
  EXPECT_TRUE(e.input().button("Jump"));
  EXPECT_TRUE(e.input().key_down("f3")) << "the frame-time overlay reads its key by name";
  e.frame(1.0f / 60);
  controls.handle(e, key(InputEventKind::KeyUp, "w"));
  controls.handle(e, key(InputEventKind::KeyUp, "a"));
  controls.handle(e, key(InputEventKind::KeyUp, "space"));
  controls.before_frame(e);
  EXPECT_EQ(e.input().axis("Vertical"), 0);
  EXPECT_EQ(e.input().axis("Horizontal"), 0);
  EXPECT_FALSE(e.input().button("Jump"));

  controls.handle(e, key(InputEventKind::KeyDown, "f11"));
  EXPECT_TRUE(controls.take_full_screen_toggle());
  // Taking the request clears it, so one key press toggles once.
  EXPECT_FALSE(controls.take_full_screen_toggle());
}

TEST_F(DesktopControlsTest, TypingInAFieldKeepsKeysFromTheGame) {
  Object& name = widget("Name", {0.5f, 0.5f}, {}, {300, 60});
  auto& field = name.add<InputField>();
  click({640, 360});
  ASSERT_TRUE(ui.editing());
  EXPECT_FALSE(controls.captured()) << "a click on a field is no click on the view";
  // A typed letter arrives as a key event and as a text event. The field must end up with one "r",
  // so the text event alone inserts it.
  controls.handle(e, key(InputEventKind::KeyDown, "r"));
  InputEvent t;
  t.kind = InputEventKind::Text;
  t.key = "r";
  controls.handle(e, t);
  EXPECT_FALSE(e.input().key("r")) << "no reloading while typing";
  EXPECT_EQ(field.text, "r");
  controls.handle(e, key(InputEventKind::KeyDown, "escape"));
  EXPECT_FALSE(ui.editing());
  EXPECT_FALSE(e.input().back_pressed) << "Escape ends the edit, it is no back key then";
}

TEST_F(DesktopControlsTest, LostFocusLetsGoOfEverything) {
  controls.handle(e, key(InputEventKind::KeyDown, "d"));
  controls.before_frame(e);
  ASSERT_EQ(e.input().axis("Horizontal"), 1);
  click({640, 360});
  ASSERT_TRUE(controls.captured());
  InputEvent lost;
  lost.kind = InputEventKind::FocusLost;
  // No key-up for "d" is ever delivered, so the loss of focus must release the key, the axis and
  // the mouse.
  controls.handle(e, lost);
  controls.before_frame(e);
  EXPECT_FALSE(controls.captured());
  EXPECT_FALSE(e.input().key("d"));
  EXPECT_EQ(e.input().axis("Horizontal"), 0);
}

TEST_F(DesktopControlsTest, AdsTakeTheTapsThatLandOnThem) {
  HouseAdConfig cfg;
  cfg.interstitial_load_seconds = 0.1;
  HouseAdNetwork ads(cfg);
  ServiceSet services;
  services.ads = &ads;
  e.services = &services;
  ads.initialize("test");
  auto inter = ads.create_interstitial("i");
  inter->load();
  // One second is well past the 0.1 second load time, so the ad is ready when it is shown.
  ads.advance(1);
  inter->show();
  // Covers the whole screen, so any click that slips past the ad is counted.
  widget("Under", {0.5f, 0.5f}, {}, {1280, 720}).add<Button>().on_click.add(*probe, "Hit");

  click({640, 360});
  EXPECT_TRUE(ads.full_screen_open()) << "a tap beside the close button does nothing";
  EXPECT_EQ(probe->clicks, 0) << "and never reaches the game below";
  // Window pixels map onto a half-size frame (adaptive resolution): the close button still works.
  controls.set_mapping(1280, 720, 640, 360);
  // The ad's rectangle is in frame pixels, and clicks are in window pixels at twice that size. A
  // close button at 300 with size 20 would have its centre at 310 and be clicked at 620.
  auto half = ads.visible_ads(640, 360).back();
  Vec2 close{(static_cast<float>(half.close_x) + static_cast<float>(half.close_size) / 2) * 2,
             (static_cast<float>(half.close_y) + static_cast<float>(half.close_size) / 2) * 2};
  click(close);
  EXPECT_FALSE(ads.full_screen_open());
  EXPECT_EQ(probe->clicks, 0);
  // The services are locals of this test while the engine is a fixture member that outlives them,
  // so the pointer is cleared first.
  e.services = nullptr;
}

}  // namespace
}  // namespace tl
