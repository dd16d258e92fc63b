/*
 * Supplies the kill-counting step by raising the run's shared counter by one.
 */
#include "level/DamageManager.h"

TL_DESCRIBE(DamageManager) { t.static_field("KilledAnimal", &DamageManager::KilledAnimal); }

void DamageManager::count_kill() { ++KilledAnimal; }
