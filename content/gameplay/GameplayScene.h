#pragma once
// Builder of the "Game_Play" scene (registered at build position 4).
#include "platform/core/Scene.h"

void build_game_play(tl::Scene& s);
