#pragma once
// The gameplay interface: in-play read-outs and controls, the briefing, and the pause,
// win, loss and loading panels, wired into the HUD controller, the level set-up and the
// timer.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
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

// The player rig's touch controls in the HUD's layout and look: the right-hand column of
// fire, scope, zoom, breath and reload, the move stick at the bottom left, the look pad
// between the columns. `controls` is the rig's control panel.
void dress_touch_controls(tl::Scene& s, tl::Object& controls, tl::Object* look_pad);

// A finger-sized button showing an icon glyph, with an optional caption under it.
tl::Button& icon_button(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos,
                        const char* glyph, const std::string& caption, tl::Component& target, const std::string& op);
// Turns an existing button into an icon button.
void dress_icon(tl::Scene& s, tl::Object& button, const char* glyph, const std::string& caption);

// While a bullet is watched the picture is the bullet's: the read-outs and controls of the
// hunt fold away (they stay where they are, at no size) and only the shot's lines show.
class KillCamHud : public tl::Behaviour {
  TL_COMPONENT(KillCamHud, tl::Behaviour)
 public:
  void on_late_frame() override;

 private:
  tl::Ref<tl::Object> sight_;
  std::vector<tl::Ref<tl::Object>> hidden_;  // what this folded, shown again afterwards
  bool folded_ = false;
};

// Shows a toggle's state on its backing and its "Rim" child.
class ToggleLook : public tl::Behaviour {
  TL_COMPONENT(ToggleLook, tl::Behaviour)
 public:
  tl::Color on_color, off_color;
  void on_late_frame() override;
};
