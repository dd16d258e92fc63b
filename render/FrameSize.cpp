/*
 * Turns the requested screen size and the window size into a drawable size, and rescales the
 * request when the window changes.
 */
#include "render/FrameSize.h"

#include <algorithm>
#include <cmath>

namespace tl {

FrameSize frame_size_for(const ScreenState& screen, int window_w, int window_h) {
  window_w = std::max(window_w, 1);
  window_h = std::max(window_h, 1);
  // A width of zero or less means no request. 1280 in a 1920x1080 window gives 1280x720.
  int w = screen.width > 0 ? std::min(screen.width, window_w) : window_w;
  // The picture keeps the window's shape whatever size the game asked for.
  int h = static_cast<int>(std::lround(static_cast<double>(w) * window_h / window_w));
  return {std::max(w, 1), std::clamp(h, 1, window_h)};
}

void follow_window_size(ScreenState& screen, int window_w, int window_h) {
  if (window_w <= 0 || window_h <= 0) return;
  if (screen.native_width == window_w && screen.native_height == window_h) return;
  // Taken before native_width is overwritten: 960 of 1920 is 0.5, so a 1600x900 window gets
  // 800x450.
  bool lowered = screen.native_width > 0 && screen.width > 0 && screen.width < screen.native_width;
  double fraction = lowered ? static_cast<double>(screen.width) / screen.native_width : 1.0;
  screen.native_width = window_w;
  screen.native_height = window_h;
  screen.width = std::max(1, static_cast<int>(std::lround(window_w * fraction)));
  screen.height = std::max(1, static_cast<int>(std::lround(window_h * fraction)));
}

}  // namespace tl
