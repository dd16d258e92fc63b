#pragma once
// What the rifle, the hit zones and the bot tell or ask the gameplay scene's HUD, so that
// shooting/ includes nothing of hud/: the HUD implements this and registers itself when it
// is created. With no HUD alive (a bare test scene) nobody is told.
#include <string>

#include "platform/core/Engine.h"
#include "state/GameState.h"

class ShootingListener {
 public:
  // The zoom slider's label, "4X".
  virtual void show_zoom(const std::string& text) = 0;
  // The look pad, hidden while the bullet is followed.
  virtual void show_camera_pad(bool on) = 0;
  // A struck zone's message and its coins, shown until `hitText_Off` lets them fade.
  virtual void show_shot_message(const std::string& hit, const std::string& score) = 0;
  virtual void hitText_Off() = 0;
  virtual void SetOffScoreForRandom() = 0;

  // What the bot reads of the level and the button it presses to start.
  virtual bool level_won() const = 0;
  virtual bool level_lost() const = 0;
  virtual bool pieces_loaded() const = 0;  // random animals, cut scene and environment are in
  virtual void ClaimBtn() = 0;

  // The registered HUD, or null once its scene is gone.
  static ShootingListener* current() { return dynamic_cast<ShootingListener*>(game_run.shooting_listener.get()); }
  // Called by the HUD when it is created.
  template <class Hud>
  static void listen(Hud& hud) {
    game_run.shooting_listener = tl::Ref<tl::Behaviour>(&hud);
  }

 protected:
  ~ShootingListener() = default;
};
