/*
 * Starts the level once its group first runs and words the loss screen. The level handler
 * activates the player and creates the targets before its animals are handed to the HUD
 * controller, and the reason text is worked out anew whenever its label is enabled.
 */
#include "content/gameplay/GameplayHooks.h"

#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageCharacter.h"
#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "level/Timer.h"

TL_DESCRIBE(LevelGroupStart) { t.field("player", &LevelGroupStart::player); }
TL_DESCRIBE(FailReasonLabel) {}

void LevelGroupStart::on_first_frame() {
  LevelsHandler* lh = LevelsHandler::instance.get();
  if (!lh) return;
  if (player) lh->ActiveMainPlayer(player.get());
  lh->Target_Instantiater();
  GamePlay_GUI_Handler* gui = GamePlay_GUI_Handler::instance.get();
  if (!gui) return;
  for (auto& a : lh->Animals)
    if (a) gui->RemianingAnimals.push_back(a);
  // The group's own animals (a second species) stand in it from the start.
  for (auto* dm : object().get_all_in_children<DamageManager>(true)) gui->RemianingAnimals.emplace_back(&dm->object());
}

const char* FailReasonLabel::reason_text() const {
  // The clock is tested first, so a player without health when time is up reads TIME IS UP.
  if (Timer* t = Timer::timemanager.get(); t && t->time <= 0) return "TIME IS UP";
  if (tl::Object* p = engine().find_with_tag("Player"))
    if (auto* dc = p->get<DamageCharacter>(); dc && dc->currentHealth <= 0) return "YOU WERE KILLED";
  return "MISSION FAILED";
}

void FailReasonLabel::on_enabled() {
  if (auto* t = get<tl::Text>()) t->text = reason_text();
}
