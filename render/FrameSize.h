#pragma once
// How big the window's picture is drawn: the game's screen size (which the adaptive
// resolution lowers) at the window's shape, then scaled up to fill the window.
#include "platform/core/Render.h"

namespace tl {

struct FrameSize {
  int width = 1, height = 1;
};

// Never below one pixel or above the window; the window's aspect always.
FrameSize frame_size_for(const ScreenState& screen, int window_w, int window_h);
// A resized window becomes the native size; a lowered resolution keeps its fraction of it.
void follow_window_size(ScreenState& screen, int window_w, int window_h);

}  // namespace tl
