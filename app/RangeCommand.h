#pragma once
// `timberline range RIFLE`: the rifle's range card, measured headless on the flat range
// and printed as a table. RIFLE is the rifle's number (0 to 9) or its name.
#include <optional>
#include <string>

#include "app/App.h"
#include "shooting/RangeCard.h"

namespace CLI {
class App;
}

namespace tl {

// The rifle a RIFLE argument names, or nothing.
std::optional<int> rifle_by_name(const std::string& arg);
std::string range_card_text(const shot::RangeCard& card, int falling, int loads);

void range_argument(CLI::App& sub, Options& o);
int run_range(const Options& o);

}  // namespace tl
