#pragma once
// Health of a level's target animal; its first death counts a kill.
#include "level/AnimalHealth.h"
#include "state/GameState.h"

class DamageManager : public AnimalHealth {
  TL_COMPONENT(DamageManager, AnimalHealth)
 public:
  // Target animals killed in the current level; the level outcome resets it on leaving.
  static inline int& KilledAnimal = game_run.KilledAnimal;

 protected:
  void count_kill() override;
};
