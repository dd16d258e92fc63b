#pragma once
// The lungs zone of a target animal (see VitalZone.h).
#include "shooting/VitalZone.h"
