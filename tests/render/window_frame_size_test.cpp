// The window's picture size: the game's (possibly lowered) screen size at the window's
// shape, and what a resized window does to it.
#include <gtest/gtest.h>

#include "render/FrameSize.h"

namespace tl {
namespace {

TEST(WindowFrameSize, GameSizeAtTheWindowsShape) {
  struct Case {
    int screen_w, screen_h, window_w, window_h, want_w, want_h;
  } cases[] = {
      {1280, 720, 1280, 720, 1280, 720},   // as it opens
      {1152, 648, 1280, 720, 1152, 648},   // the adaptive resolution's first step down
      {768, 432, 1280, 720, 768, 432},     // its last
      {1280, 720, 1600, 720, 1280, 576},   // a stored size from another window keeps this window's shape
      {1920, 1080, 1280, 720, 1280, 720},  // never larger than the window
      {0, 0, 800, 600, 800, 600},          // nothing asked: the window's own size
      {1280, 720, 0, 0, 1, 1},             // a minimised window
  };
  for (const Case& c : cases) {
    ScreenState s;
    s.width = c.screen_w;
    s.height = c.screen_h;
    FrameSize f = frame_size_for(s, c.window_w, c.window_h);
    EXPECT_EQ(f.width, c.want_w) << c.screen_w << "x" << c.screen_h << " in " << c.window_w << "x" << c.window_h;
    EXPECT_EQ(f.height, c.want_h) << c.screen_w << "x" << c.screen_h << " in " << c.window_w << "x" << c.window_h;
  }
}

TEST(WindowFrameSize, ResizedWindowBecomesTheNativeSize) {
  ScreenState s;  // 1280 x 720 native and rendered
  follow_window_size(s, 1920, 1080);
  EXPECT_EQ(s.native_width, 1920);
  EXPECT_EQ(s.width, 1920);
  EXPECT_EQ(s.height, 1080);

  s.set_resolution(1344, 756, false);  // lowered to 70 %
  follow_window_size(s, 1000, 500);
  EXPECT_EQ(s.native_width, 1000);
  EXPECT_EQ(s.width, 700) << "a lowered resolution stays lowered by the same fraction";
  EXPECT_EQ(s.height, 350);

  follow_window_size(s, 0, 0);
  EXPECT_EQ(s.native_width, 1000) << "a minimised window changes nothing";
}

}  // namespace
}  // namespace tl
