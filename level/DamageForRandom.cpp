/*
 * Registers the type with no fields or operations of its own.
 */
#include "level/DamageForRandom.h"

TL_DESCRIBE(DamageForRandom) {}
