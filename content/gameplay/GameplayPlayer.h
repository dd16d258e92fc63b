#pragma once
// The player of "Game_Play": the shooting rig, its health and health bar, wired to the HUD.
#include <vector>

#include "content/gameplay/GameplayHud.h"
#include "platform/core/Scene.h"

class DamageCharacter;
class GamePlay_GUI_Handler;

struct GameplayPlayer {
  tl::Object* root = nullptr;  // tag "Player"; inactive until play starts
  DamageCharacter* health = nullptr;
};

// Builds the rig, gives it its health, and fills the HUD controller's rifle lists, player
// and touch-control fields.
GameplayPlayer build_gameplay_player(tl::Scene& s, const GameplayHud& hud, GamePlay_GUI_Handler& gui);
