#pragma once
// Where the game's fonts are: beside an installed program (share/timberline/fonts next to
// its bin/), else where Debian puts them.
#include <string>

namespace tl {

// The first of: $TIMBERLINE_FONTS/<file>, <program>/../share/timberline/fonts/<file>, `system_path`.
std::string find_font(const std::string& file, const std::string& system_path);

}  // namespace tl
