#pragma once
// What the level logic tells the gameplay scene's HUD, so that level/ includes nothing of
// hud/: the HUD implements this and registers itself when it is created, as it does in
// its own `instance`. With no HUD alive (a bare test scene) nobody is told.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class LevelListener {
 public:
  // A target animal died for the first time; the kill count has already gone up.
  virtual void Complete_level() = 0;
  // The time ran out or the player's health reached 0.
  virtual void Level_Failed() = 0;
  // The cut scene names the level's animal: its name and weight text for the briefing and
  // the win panel.
  virtual void show_hunted_animal(const std::string& name, const std::string& weight) = 0;
  // The red overlay an attacker flashes over the player's view; empty when there is none.
  virtual tl::Ref<tl::Object> blood_overlay() const = 0;

  // The registered HUD, or null once its scene is gone.
  static LevelListener* current() { return dynamic_cast<LevelListener*>(game_run.level_listener.get()); }
  // Called by the HUD when it is created.
  template <class Hud>
  static void listen(Hud& hud) {
    game_run.level_listener = tl::Ref<tl::Behaviour>(&hud);
  }

 protected:
  ~LevelListener() = default;
};
