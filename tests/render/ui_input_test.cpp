// Pointers on the interface as a finger works it: hit-testing anchored widgets at any
// window size, what lies on top, press-and-release clicks, sliders, scroll views, text
// fields, and the touches the behaviours read. Pure logic, no window.
#include <gtest/gtest.h>

#include "render/UiInput.h"

// Drives UiInput directly with pointer, text and key calls against a small scene, then reads the
// result from a probe, the widgets or the engine's Input. The probe's operations are registered by
// name so that a button's on_click or a field's on_end_edit can be bound to it. The fixture opens
// the scene at 1280 x 720; a test adds widgets to the canvas, presses and releases at pixel
// positions and compares. Pointer positions count down from the top left corner, while widget
// positions count up from their anchor.
class WindowUiProbe : public tl::Behaviour {
  TL_COMPONENT(WindowUiProbe, tl::Behaviour)
 public:
  int clicks = 0;
  std::string last_text;
  void Hit() { ++clicks; }
  void Edited(std::string t) { last_text = std::move(t); }
};
TL_DESCRIBE(WindowUiProbe) { t.op("Hit", &WindowUiProbe::Hit).op("Edited", &WindowUiProbe::Edited); }

namespace tl {
namespace {

class UiInputTest : public ::testing::Test {
 protected:
  Engine e;
  UiInput ui;
  // Filled in by the scene callback during open_scene, so both pointers are null before that; the
  // objects belong to the scene.
  Object* canvas = nullptr;
  WindowUiProbe* probe = nullptr;

  void SetUp() override {
    e.echo_log = false;
    e.register_scene("UiTest", 0, [this](Scene& s) {
      Object& c = s.create("Canvas");
      c.add<Canvas>();
      c.add<RectTransform>();
      canvas = &c;
      probe = &s.create("Probe").add<WindowUiProbe>();
    });
    e.open_scene("UiTest");
    size(1280, 720);
  }
  // Changes the engine's screen and UiInput's frame size together, so that the two never disagree
  // about the window.
  void size(float w, float h) {
    e.screen.width = static_cast<int>(w);
    e.screen.height = static_cast<int>(h);
    ui.set_frame_size(w, h);
  }
  // Without a parent the widget goes straight under the canvas. Among overlapping siblings the one
  // created later lies on top, so the order of calls in a test matters.
  Object& widget(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 sz, Object* parent = nullptr) {
    Object& o = e.active_scene()->create(name, parent ? parent : canvas);
    o.add<RectTransform>().place(anchor, pos, sz);
    return o;
  }
  Button& button(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 sz, Object* parent = nullptr) {
    Object& o = widget(name, anchor, pos, sz, parent);
    // The image is what the pointer hits: it is a raycast target unless told otherwise.
    o.add<Image>();
    auto& b = o.add<Button>();
    // Buttons made here share one counter, so a test with several of them cannot tell from it
    // which was clicked.
    b.on_click.add(*probe, "Hit");
    return b;
  }
  void tap(Vec2 p) {
    ui.pointer_down(e, 0, p);
    ui.pointer_up(e, 0, p);
  }
};

// A button anchored to the bottom right corner, 100 px in and 60 px up, 160 x 80 on the
// 1280 x 720 reference: the canvas scales it with the window.
TEST_F(UiInputTest, AnchoredButtonIsHitWhereItIsDrawnAtEveryWindowSize) {
  // At 1280 x 720 the centre is (1280 - 100, 720 - 60) = (1180, 660), covering x 1100 to 1260 and
  // y 620 to 700. At scale 1.5 it covers x 1650 to 1890 and y 930 to 1050, so 1655 hits and 1645
  // misses.
  button("Fire", {1, 0}, {-100, 60}, {160, 80});
  struct Case {
    float w, h;
    Vec2 point;
    bool clicks;
  } cases[] = {
      {1280, 720, {1180, 660}, true},   // centre
      {1280, 720, {1101, 621}, true},   // just inside the top left corner
      {1280, 720, {1095, 660}, false},  // left of it
      {1280, 720, {1180, 615}, false},  // above it
      {1920, 1080, {1770, 990}, true},  // scale 1.5: centre moves to 1920-150, 1080-90
      {1920, 1080, {1655, 935}, true},
      {1920, 1080, {1180, 660}, false},  // where it sat in the small window
      {1920, 1080, {1645, 990}, false},
  };
  for (const Case& c : cases) {
    size(c.w, c.h);
    // The counter runs on through the cases, so each one looks at the difference.
    int before = probe->clicks;
    tap(c.point);
    EXPECT_EQ(probe->clicks - before, c.clicks ? 1 : 0) << c.w << "x" << c.h << " at " << c.point.x << "," << c.point.y;
  }
}

TEST_F(UiInputTest, TopmostRaycastTargetTakesThePointer) {
  button("Under", {0.5f, 0.5f}, {}, {200, 100});
  Object& glass = widget("Glass", {0.5f, 0.5f}, {}, {400, 400});
  glass.add<Image>().raycast_target = false;
  tap({640, 360});
  EXPECT_EQ(probe->clicks, 1) << "an image that is no raycast target lets taps through";

  Object& cover = widget("Cover", {0.5f, 0.5f}, {}, {400, 400});
  cover.add<Image>();
  // The return value says whether the interface took the press, even where nothing clickable was
  // hit.
  EXPECT_TRUE(ui.pointer_down(e, 0, {640, 360})) << "the cover takes the pointer";
  ui.pointer_up(e, 0, {640, 360});
  EXPECT_EQ(probe->clicks, 1) << "a panel on top blocks the button under it";

  cover.set_active(false);
  tap({640, 360});
  EXPECT_EQ(probe->clicks, 2);
  EXPECT_FALSE(ui.pointer_down(e, 0, {10, 10})) << "empty screen is the 3D view";
  ui.pointer_up(e, 0, {10, 10});
}

TEST_F(UiInputTest, ClickNeedsPressAndReleaseOnAnInteractableButton) {
  Button& b = button("Play", {0.5f, 0.5f}, {}, {200, 100});
  // The label covers its button completely and is a raycast target, so the press lands on the
  // label and has to be passed up to the parent button.
  Object& label = widget("Label", {0.5f, 0.5f}, {}, {200, 100}, &b.object());
  label.add<Text>().raycast_target = true;

  ui.pointer_down(e, 0, {640, 360});
  EXPECT_EQ(ui.pressed_object(), &b.object());
  // The button spans x 540 to 740, so 900 is well outside it.
  ui.pointer_up(e, 0, {900, 360});
  EXPECT_EQ(probe->clicks, 0) << "sliding off before lifting cancels";

  tap({640, 360});
  EXPECT_EQ(probe->clicks, 1) << "a tap on the label belongs to its button";

  b.interactable = false;
  tap({640, 360});
  EXPECT_EQ(probe->clicks, 1);
}

TEST_F(UiInputTest, SliderFollowsTheDrag) {
  Object& o = widget("Zoom", {0.5f, 0.5f}, {}, {400, 40});
  o.add<Image>();
  auto& s = o.add<Slider>();
  s.min_value = 0;
  s.max_value = 4;
  s.whole_numbers = true;
  Object& v = widget("Vertical", {0.5f, 0.5f}, {300, 0}, {40, 200});
  v.add<Image>();
  auto& sv = v.add<Slider>();

  // The slider spans x 440 to 840. At 740 the fraction is 300 / 400 = 0.75, and 0.75 of the range
  // 0 to 4 gives 3.
  ui.pointer_down(e, 0, {440, 360});  // left end
  EXPECT_EQ(s.value(), 0);
  ui.pointer_move(e, 0, {740, 360});  // three quarters along
  EXPECT_EQ(s.value(), 3);
  // y 600 is far below the slider's 340 to 380; the press keeps hold of it and x alone sets the
  // value.
  ui.pointer_move(e, 0, {740, 600});  // off the slider, still dragging
  EXPECT_EQ(s.value(), 3);
  ui.pointer_move(e, 0, {2000, 600});
  ui.pointer_up(e, 0, {2000, 600});
  EXPECT_EQ(s.value(), 4) << "past the end clamps";

  // No direction is set on this slider; it is 40 wide and 200 high. (310 - 260) / 200 = 0.25 from
  // the top leaves 0.75 from the bottom.
  ui.pointer_down(e, 0, {940, 310});  // a quarter of the way down 260..460
  ui.pointer_up(e, 0, {940, 310});
  EXPECT_NEAR(sv.value(), 0.75f, 0.01f) << "vertical sliders fill upwards";
}

TEST_F(UiInputTest, ScrollViewDragMovesContentAndCancelsTheTap) {
  Object& view = widget("Scroll", {0.5f, 0.5f}, {}, {400, 200});
  view.add<Image>();
  Object& content = widget("Row", {0, 0.5f}, {}, {1200, 200}, &view);
  // With the pivot on the left edge, a position of 0 puts the row's left edge on the view's, so
  // anchored_position.x reads directly as the scroll offset.
  content.get<RectTransform>()->pivot = {0, 0.5f};
  view.add<ScrollRect>().content = content.ref();
  button("Level1", {0, 0.5f}, {100, 0}, {150, 150}, &content);

  // The press starts on the button, whose centre is at 440 + 100 = 540; the drag must take the
  // press away from it.
  ui.pointer_down(e, 0, {540, 360});
  ui.pointer_move(e, 0, {500, 360});
  ui.pointer_move(e, 0, {340, 360});
  ui.pointer_up(e, 0, {340, 360});
  EXPECT_EQ(probe->clicks, 0) << "a drag is not a tap";
  // The moves of 40 and 160 add up to 200, so no part of the drag is lost before scrolling starts.
  EXPECT_FLOAT_EQ(content.get<RectTransform>()->anchored_position.x, -200);

  // The content cannot leave the view: at most 1200 - 400 to the left.
  ui.pointer_down(e, 0, {800, 360});
  // Unclamped, this drag of 2800 would end at -3000.
  ui.pointer_move(e, 0, {-2000, 360});
  ui.pointer_up(e, 0, {-2000, 360});
  EXPECT_FLOAT_EQ(content.get<RectTransform>()->anchored_position.x, -800);
  // The wheel is taken over the view and refused over empty screen.
  EXPECT_TRUE(ui.wheel(e, {640, 360}, 1));
  EXPECT_FALSE(ui.wheel(e, {10, 10}, 1));
}

TEST_F(UiInputTest, InputFieldTakesTextUntilEnter) {
  Object& o = widget("Name", {0.5f, 0.5f}, {}, {300, 60});
  o.add<Image>();
  auto& f = o.add<InputField>();
  f.character_limit = 5;
  f.on_end_edit.add(*probe, "Edited");

  EXPECT_FALSE(ui.text(e, "x")) << "no field has focus yet";
  tap({640, 360});
  ASSERT_TRUE(ui.editing());
  EXPECT_TRUE(f.focused);
  EXPECT_TRUE(ui.key(e, "r")) << "keys belong to the field while it has focus";
  ui.text(e, "Bj\xC3\xB6rnar");  // seven characters, one of them two bytes
  EXPECT_EQ(f.text, "Bj\xC3\xB6rn") << "the limit counts characters, not bytes";
  // Removes n, r and the two-byte letter, which must go as one character.
  for (int i = 0; i < 3; ++i) ui.key(e, "backspace");
  EXPECT_EQ(f.text, "Bj");
  ui.key(e, "return");
  EXPECT_FALSE(ui.editing());
  EXPECT_FALSE(f.focused);
  EXPECT_EQ(probe->last_text, "Bj");

  // The field still holds "Bj", so the new letter is appended to it.
  tap({640, 360});
  ui.text(e, "o");
  tap({50, 50});  // elsewhere
  EXPECT_FALSE(ui.editing()) << "a tap elsewhere ends the edit";
  EXPECT_EQ(probe->last_text, "Bjo");
}

TEST_F(UiInputTest, PointersAreTouchesForTheBehaviours) {
  Input& in = e.input();
  ui.pointer_down(e, 0, {100, 200});
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.touch(0).position.y, 200) << "screen pixels, y down, as the touch pads read them";
  // The engine's frame ages the touch: Began becomes Stationary when nothing new arrives, and an
  // Ended touch is dropped.
  e.frame(1.0f / 60);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Stationary);
  ui.begin_frame(e);
  ui.pointer_move(e, 0, {130, 190});
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.touch(0).delta_position.x, 30);
  ui.pointer_up(e, 0, {130, 190});
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  e.frame(1.0f / 60);
  EXPECT_EQ(in.touch_count(), 0);

  // A tap quicker than a frame still shows both phases, one frame apart.
  ui.begin_frame(e);
  ui.pointer_down(e, 3, {5, 5});
  // The release comes before any frame has seen the press, so Ended is held back until the next
  // begin_frame.
  ui.pointer_up(e, 3, {5, 5});
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Began);
  e.frame(1.0f / 60);
  ui.begin_frame(e);
  ASSERT_EQ(in.touch_count(), 1);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  // The pointer's id is carried over as the finger id.
  EXPECT_EQ(in.touch(0).finger_id, 3);
}

}  // namespace
}  // namespace tl
