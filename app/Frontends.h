#pragma once
// The window and bot front ends.
#include "app/App.h"

namespace tl {
int run_play(const Options& o);
int run_bot(const Options& o);
}  // namespace tl
