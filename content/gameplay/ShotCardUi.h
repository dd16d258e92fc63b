#pragma once
// The shot card's widgets and replay rig in "Game_Play": the HUD button that offers the
// card after a shot, the card panel, and the side camera, marker and path line of the
// replay (all hidden until used).
#include "content/gameplay/GameplayHud.h"

class ShotCard;

ShotCard& build_shot_card(tl::Scene& s, const GameplayHud& hud);
