#pragma once
// `timberline icon FILE`: the game draws its own icon (for the desktop's menus) with the
// renderer it plays with, offscreen.
#include <string>

#include "app/App.h"

namespace tl {

// Draws the icon, `size` pixels square, to a PNG; returns an error text, empty on success.
std::string draw_icon(const std::string& path, int size);
int run_icon(const Options& o);

}  // namespace tl
