#pragma once
// What one scene hands to the next within a run: the level being played and the two
// flags that gate the level timer. Never stored; a new run starts from these values.
#include "platform/core/TypeInfo.h"

class Global_Scripts {
 public:
  static int CurrLevelIndex;
  static bool timeOver;
  static bool GameStarted;
  // Back to launch values (tests start each case from a fresh run).
  static void reset_for_new_run();
};
