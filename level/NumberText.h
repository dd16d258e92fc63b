#pragma once
// Numbers as the game's labels show them.
#include <string>

// The shortest text that reads back as the same float: 12 for 12.0, 12.5, 95.5, 0.1.
std::string shortest_number_text(float v);
