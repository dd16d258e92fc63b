#include "state/GameState.h"

#include "platform/core/ContentRegistry.h"

GameState game_run;

void GameState::begin_run() {
  game_run = GameState{};
  // A gameplay scene opened straight away plays the last level.
  game_run.CurrLevelIndex = tl::ContentRegistry::content_sizes().levels - 1;
}
