#pragma once
// A test suite's own offscreen window and renderer, made once for the suite: SDL's
// offscreen driver gives a real GL context on Mesa, no display needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/GlRenderer.h"
#include "render/Window.h"

namespace tl {

template <class Suite>
class OffscreenGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    window_ = Window::open(o, &error_).release();
    if (window_) renderer_ = GlRenderer::create(&error_).release();
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(renderer_, nullptr) << "cannot render here: " << error_; }

  static inline Window* window_ = nullptr;
  static inline GlRenderer* renderer_ = nullptr;
  static inline std::string error_;
};

}  // namespace tl
