#pragma once
// The gameplay interface: in-play read-outs and controls, the briefing, and the pause,
// win, loss and loading panels, wired into the HUD controller, the level set-up and the
// timer.
#include "platform/core/Scene.h"
#include "platform/core/Ui.h"

class GamePlay_GUI_Handler;
class LevelsHandler;
class Timer;

struct GameplayHud {
  tl::Object* canvas = nullptr;
  tl::Object* play_ui = nullptr;         // GamePlayUI: hidden on the win screen
  tl::Button* claim_button = nullptr;    // the briefing's button that starts play
  tl::Button* thermal_button = nullptr;  // LevelsHandler.Infra_Active
  tl::Image* thermal_gauge = nullptr;    // LevelsHandler.infraimg
  tl::Image* health_bar = nullptr;       // the player's DamageCharacter.HealthBar
  tl::Image* crosshair = nullptr;        // the rifle's plain crosshair
  tl::Image* scope = nullptr;            // the rifle's scope overlay
  tl::Slider* zoom_slider = nullptr;
  tl::Text* distance_text = nullptr;
  tl::Text* zone_text = nullptr;
};

GameplayHud build_gameplay_hud(tl::Scene& s, GamePlay_GUI_Handler& gui, LevelsHandler& levels, Timer& timer);
