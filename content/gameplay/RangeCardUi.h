#pragma once
// The scope's holdover marks and small range card for the rifle in the player's hands,
// its cards measured as the scene is built.
#include "platform/core/Scene.h"

class HoldoverMarks;

HoldoverMarks& build_holdover_marks(tl::Scene& s, tl::Object& parent, int rifle);
