// The menus' side of the gameplay scene's links (hud/GameplayLinks.h): the HUD reads the
// chosen rifle and sets the level-list shortcut without including the menus.
#include "hud/GameplayLinks.h"
#include "menus/Guns_Selection.h"
#include "menus/MissionSelection.h"

namespace {
[[maybe_unused]] const bool installed = [] {
  gameplay_links::MenuHooks& h = gameplay_links::menu_hooks();
  h.checkGunIndex = [] { return Guns_Selection::checkGunIndex; };
  h.set_ActiveMission = [](bool active) { MissionSelection::ActiveMission = active; };
  return true;
}();
}  // namespace
