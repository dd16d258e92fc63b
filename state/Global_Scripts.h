#pragma once
// What one scene hands to the next within a run: the level being played and the two
// flags that gate the level timer. Never stored; a new run starts from these values.
#include "platform/core/TypeInfo.h"
#include "state/GameState.h"

class Global_Scripts {
 public:
  static inline int& CurrLevelIndex = game_run.CurrLevelIndex;
  static inline bool& timeOver = game_run.timeOver;
  static inline bool& GameStarted = game_run.GameStarted;
  // These three back to launch values (tests start each case from here).
  static void reset_for_new_run();
};
