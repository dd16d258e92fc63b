/*
 * Registers the marker component without fields or operations to expose.
 */
#include "level/Animal_Detection.h"

TL_DESCRIBE(Animal_Detection) {}
