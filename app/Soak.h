#pragma once
// `timberline soak`: plays the game headless for a while with random input (live
// buttons, aims, shots, zooms, reloads, back keys, scene changes) and checks after
// every frame what must always hold. Exit 0 when nothing broke, 1 at the first
// broken rule (with what was done just before).
#include "app/App.h"

namespace tl {

int run_soak(const Options& o);

}  // namespace tl
