#pragma once
// The brain zone of a target animal (see VitalZone.h).
#include "shooting/VitalZone.h"
