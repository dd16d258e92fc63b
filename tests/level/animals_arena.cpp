/*
 * Supplies the TL_DESCRIBE body of AnimalsShowCounter, which describes no fields.
 */
#include "tests/level/animals_arena.h"

namespace animals_test {
TL_DESCRIBE(AnimalsShowCounter) {}
}  // namespace animals_test
