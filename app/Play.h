#pragma once
// `timberline play`: the game in a window.
#include "app/App.h"

namespace tl {

int play_in_window(const Options& o);

}  // namespace tl
