#pragma once
// The heart zone of a target animal (see VitalZone.h).
#include "shooting/VitalZone.h"
