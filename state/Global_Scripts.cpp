#include "state/Global_Scripts.h"

int Global_Scripts::CurrLevelIndex = 19;
bool Global_Scripts::timeOver = false;
bool Global_Scripts::GameStarted = false;

void Global_Scripts::reset_for_new_run() {
  CurrLevelIndex = 19;
  timeOver = false;
  GameStarted = false;
}
