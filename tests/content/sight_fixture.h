/*
 * Runs the game without a visible window and hands its drawn frames to tests as pixels. The window
 * and renderer last for a whole suite, while each test gets a new engine, store and device. A test
 * opens a scene, often through start_hunt(), sets a size with screen(), steps time with frames()
 * and calls draw(), which builds a SceneView from the engine, renders it and copies the result
 * into a Picture. The view is kept so that a test can match interface nodes to those pixels.
 * Static game state outlives the engine, so it is reset before and after each test.
 */
#pragma once
// The game drawn offscreen at any screen size: a headless engine with every scene, and
// one GL renderer shared by the suite. Pictures are read back top row first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Screenshot.h"
#include "render/Window.h"
#include "services/Game_Handler.h"
#include "state/Global_Scripts.h"

namespace sight_test {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // Four bytes per pixel, row after row: in a picture 10 wide, (3, 2) starts at byte (2 * 10 + 3)
  // * 4 = 92. There is no range check, so x and y must lie inside the picture.
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4]; }
};

// Relative luminance of an sRGB colour, 0..1.
inline float luminance(float r, float g, float b) {
  // Undoes the sRGB curve before the channels are weighted, so the inputs must be 0..1; bytes are
  // divided by 255 first.
  auto lin = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  return 0.2126f * lin(r) + 0.7152f * lin(g) + 0.0722f * lin(b);
}
// The order of the two luminances does not matter, and the 0.05 keeps the divisor above zero.
// White on black gives 1.05 / 0.05 = 21.
inline float contrast(float la, float lb) { return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f); }

class SightTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to be set before the window opens, because SDL picks its video driver when it starts;
    // the 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    tl::WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    // The statics own these raw pointers until TearDownTestSuite. If either step fails, renderer_
    // stays null and SetUp reports error_.
    window_ = tl::Window::open(o, &error_).release();
    if (window_) renderer_ = tl::GlRenderer::create(&error_).release();
  }
  static void TearDownTestSuite() {
    // The renderer goes first, while the window it draws through still exists.
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr) << "no offscreen renderer here: " << error_;
    // Fixed memory and network answers keep the game's choices from depending on the machine
    // running the tests; they are in place before the game is installed.
    dev.set_memory_mb_override(3000);
    dev.set_reachability_override(tl::Reachability::NotReachable);
    tl::ContentRegistry::install_headless(e, *store, dev);
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
    Game_Handler::Snow = false;
  }
  void TearDown() override {
    Global_Scripts::reset_for_new_run();
    DamageManager::KilledAnimal = 0;
    LevelsHandler::isInfrared = false;
    Game_Handler::Snow = false;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  void screen(int w, int h) {
    e.screen.width = e.screen.native_width = w;
    e.screen.height = e.screen.native_height = h;
  }
  tl::Object* find(const std::string& path) const { return e.find_any(path); }
  bool active(const std::string& path) const {
    tl::Object* o = find(path);
    return o && o->active_in_hierarchy();
  }
  bool press(const std::string& path) {
    tl::Object* o = find(path);
    tl::Button* b = o ? o->get<tl::Button>() : nullptr;
    return b && b->click();
  }
  // The level's briefing, claimed: the hunt is on.
  void start_hunt(int level, bool snow) {
    // The ground and level are chosen before the scene opens, so they hold while it is being
    // built.
    Game_Handler::Snow = snow;
    Global_Scripts::CurrLevelIndex = level;
    e.open_scene("Game_Play");
    // Waits at most 6000 frames, 100 seconds of game time, so a briefing that never finishes fails
    // the test instead of hanging it.
    for (int i = 0; i < 6000 && !active("Canvas/ObjectivePanel/ClaimBtn"); ++i) frames(1);
    ASSERT_TRUE(press("Canvas/ObjectivePanel/ClaimBtn")) << "the briefing never offered play";
    frames(60);
  }
  // Draws the game as it stands at the engine's screen size.
  Picture draw() {
    const int w = e.screen.width, h = e.screen.height;
    // Replacing the view destroys the last one, so nodes taken from an earlier draw must not be
    // used after this.
    view = std::make_unique<tl::SceneView>(renderer_);
    tl::DrawList list;
    view->build(e, w, h, list);
    renderer_->render(list, w, h);
    Picture p;
    renderer_->read_pixels(p.rgba, p.w, p.h);
    return p;
  }
  void save(const Picture& p, const std::string& name) const {
    std::string err;
    tl::write_png(::testing::TempDir() + name + ".png", p.w, p.h, p.rgba, &err);
  }

  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device dev;
  std::unique_ptr<tl::SceneView> view;  // the last draw's, with its interface nodes
  static tl::Window* window_;
  static tl::GlRenderer* renderer_;
  static std::string error_;
};
inline tl::Window* SightTest::window_ = nullptr;
inline tl::GlRenderer* SightTest::renderer_ = nullptr;
inline std::string SightTest::error_;

// Whether `o` is `ancestor` or below it.
inline bool under(const tl::Object* o, const tl::Object* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}

}  // namespace sight_test
