// timberline: the game's one program. `play` (or no command) opens the window; `run`, `bot`
// and `dump` drive the same frame loop headless.
#include "app/CommandLine.h"

int main(int argc, char** argv) { return tl::timberline_main(argc, argv); }
