#pragma once
// `timberline play`: the game in a window.
#include "app/App.h"

namespace tl {

int play_in_window(const Options& o);

// The frame size for a window: the game's screen size (lowered by the adaptive
// resolution) at the window's shape, never below one pixel or above the window.
struct FrameSize {
  int width = 1, height = 1;
};
FrameSize frame_size_for(const ScreenState& screen, int window_w, int window_h);
// A resized window becomes the native size; a lowered resolution keeps its fraction of it.
void follow_window_size(ScreenState& screen, int window_w, int window_h);

}  // namespace tl
