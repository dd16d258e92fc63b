/*
 * Switches a mode's menu objects between its picture, its opened state and the level list, and
 * replays the panel's clip on each enable. The two registered operations do the switching, and
 * references left unset are skipped.
 */
#include "menus/UnlockModeBG.h"

#include "platform/core/Animation.h"

TL_DESCRIBE(UnlockModeBG) {
  t.field("ModeImage", &UnlockModeBG::ModeImage)
      .field("ModeUnzip", &UnlockModeBG::ModeUnzip)
      .field("UnlockModePanel", &UnlockModeBG::UnlockModePanel)
      .field("LevelsPanel", &UnlockModeBG::LevelsPanel)
      .field("ModesPanel", &UnlockModeBG::ModesPanel)
      .field("ModeBack", &UnlockModeBG::ModeBack)
      .field("LevelBack", &UnlockModeBG::LevelBack)
      .op("ModeUnzipped", &UnlockModeBG::ModeUnzipped)
      .op("OnLevelContaier", &UnlockModeBG::OnLevelContaier);
}

namespace {
void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void UnlockModeBG::on_enabled() {
  // Without an Animation on this object, or without a clip in it, the panel simply appears
  // unanimated.
  if (auto* a = get<tl::Animation>(); a && a->clip) a->play(a->clip->name);
}

void UnlockModeBG::ModeUnzipped() {
  set_active(ModeImage, false);
  set_active(ModeUnzip, true);
}

void UnlockModeBG::OnLevelContaier() {
  // The picture and the opened state go back to their closed look here, ready for the next time
  // the panel is shown.
  set_active(ModeImage, true);
  set_active(ModeUnzip, false);
  set_active(UnlockModePanel, false);
  set_active(LevelsPanel, true);
  set_active(ModeBack, false);
  set_active(LevelBack, true);
  set_active(ModesPanel, false);
}
