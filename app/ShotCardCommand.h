#pragma once
// The scenario command `shot-card`: open, close and replay the shot card of the last
// shot as the player's buttons would, and `says TEXT` to check its sentence.
#include <string>
#include <vector>

#include "app/App.h"

namespace tl {

inline constexpr const char* kShotCardUsage = "open|close|replay|says TEXT";

// Empty when it worked; a text starting "usage: " for a script error, else a failure.
std::string shot_card_command(App& app, const std::vector<std::string>& args);

}  // namespace tl
