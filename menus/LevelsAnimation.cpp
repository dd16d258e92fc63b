/*
 * Restarts the list's animator on each enable; CheckRect then calls levelposition before
 * CheckLevelAnim on the live MissionSelection, if there is one.
 */
#include "menus/LevelsAnimation.h"

#include "menus/MissionSelection.h"
#include "platform/core/Animation.h"

TL_DESCRIBE(LevelsAnimation) { t.op("CheckRect", &LevelsAnimation::CheckRect); }

void LevelsAnimation::CheckRect() {
  if (auto m = MissionSelection::instance) {
    m->levelposition();
    m->CheckLevelAnim();
  }
}

void LevelsAnimation::on_enabled() {
  if (auto* a = get<tl::Animator>(); a && a->controller) a->play(a->controller->default_state);
}
