/*
 * Routes the back key and a lost window focus into the HUD handler's OnTapPause and OnTapResume.
 * Both routes ask playing() before pausing, so neither can pause a hunt that has not started, is
 * already paused or has ended.
 */
#include "content/gameplay/PauseOnBack.h"

#include "content/gameplay/GameplayUi.h"
#include "content/menus/SettingsPanel.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(PauseOnBack) { t.op("FocusLost", &PauseOnBack::FocusLost); }

namespace {
// An unset reference counts as hidden.
bool shown(const tl::Ref<tl::Object>& o) { return o && o->active_self(); }
}  // namespace

bool PauseOnBack::playing() {
  GamePlay_GUI_Handler* g = GamePlay_GUI_Handler::instance.get();
  return g && Global_Scripts::GameStarted && !shown(g->pausedPanel) && !shown(g->successPanel) &&
         !shown(g->failedPanel);
}

void PauseOnBack::on_frame() {
  tl::Input& in = engine().input();
  // One press must not also resume the hunt behind the open settings.
  if (!in.back_pressed || shown(settings_panel)) return;
  GamePlay_GUI_Handler* g = GamePlay_GUI_Handler::instance.get();
  if (!g) return;
  if (playing()) g->OnTapPause();
  else if (shown(g->pausedPanel)) g->OnTapResume();
}

void PauseOnBack::FocusLost() {
  // playing() has already found the instance non-null, so it is used unchecked.
  if (playing()) GamePlay_GUI_Handler::instance->OnTapPause();
}

void add_pause_settings(tl::Scene& s, tl::Object& canvas, tl::Object& paused_panel) {
  menus_ui::PlayerSettingsPanel& settings = menus_ui::build_player_settings_panel(s);
  gui::button(s, paused_panel, "SettingsBtn", gui::kCenter, {0, -275}, {300, 100}, "SETTINGS", settings, "Open");
  auto& pause = canvas.add<PauseOnBack>();
  pause.settings_panel = settings.object().ref();
}
