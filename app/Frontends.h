#pragma once
// The program's commands: the window, scenario scripts, the bot, the scene dump and reset.
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"

namespace tl {

// One row per command, in the order `timberline --help` lists them.
const std::vector<Command>& commands();

int run_play(const Options& o);
int run_bot(const Options& o);
int run_script(const Options& o);
int run_dump(const Options& o);
int run_reset(const Options& o);
// Draws the gallery sheet (app/Gallery.cpp).
int run_gallery(const Options& o);

}  // namespace tl
