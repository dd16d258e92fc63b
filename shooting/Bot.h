#pragma once
// Plays a loaded "Game_Play" level by itself, the way a player would: starts play from the
// briefing, picks a target in sight, aims at a vital zone (leading a moving animal and
// allowing for a falling bullet), fires through the rifle's controls, and repeats until
// the level is won or lost. Animals that fight back are shot first when they come close.
#include <functional>
#include <string>

#include "platform/core/Engine.h"

namespace tl {

struct BotOptions {
  float frame_time = 1.0f / 60;   // real seconds per frame
  double max_real_seconds = 900;  // gives up after this much real time
  std::function<void(const std::string&)> log;  // one line per notable event
};

struct BotResult {
  bool won = false;
  bool lost = false;
  int shots = 0;
  int kills = 0;
  double real_seconds = 0;
  std::string reason;  // why it stopped
};

// The engine's active scene must be "Game_Play". Returns true when the level was won.
bool bot_play_level(Engine& e, const BotOptions& options = {}, BotResult* result = nullptr);

}  // namespace tl
