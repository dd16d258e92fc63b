#pragma once
// Health of a random wandering animal: dies like a target but counts no kill.
#include "level/AnimalHealth.h"

class DamageForRandom : public AnimalHealth {
  TL_COMPONENT(DamageForRandom, AnimalHealth)
};
