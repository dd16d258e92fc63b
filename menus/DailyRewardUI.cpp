/*
 * Switches a cell's objects on and off to match its state. Nothing here watches the state, so
 * whoever changes it must call Refresh afterwards.
 */
#include "menus/DailyRewardUI.h"

#include "platform/core/Ui.h"

TL_DESCRIBE(DailyRewardUI) {
  t.field("day", &DailyRewardUI::day)
      .field("CalimedText", &DailyRewardUI::CalimedText)
      .field("BtnGetIt", &DailyRewardUI::BtnGetIt)
      .field("BtnGetIt_1", &DailyRewardUI::BtnGetIt_1)
      .field("UnzippedBG", &DailyRewardUI::UnzippedBG)
      .field("state", &DailyRewardUI::state)
      .op("Refresh", &DailyRewardUI::Refresh);
}

namespace {
void set_active(const tl::Ref<tl::Object>& o, bool on) {
  if (o) o->set_active(on);
}
}  // namespace

void DailyRewardUI::Refresh() {
  // UNCLAIMED_UNAVAILABLE makes both flags false: buttons and claimed marks are hidden, and the
  // cell's own image stays enabled.
  const bool available = state == DailyRewardState::UNCLAIMED_AVAILABLE;
  const bool claimed = state == DailyRewardState::CLAIMED;
  set_active(BtnGetIt, available);
  set_active(BtnGetIt_1, available);
  set_active(CalimedText, claimed);
  set_active(UnzippedBG, claimed);
  if (auto* img = get<tl::Image>()) img->set_enabled(!claimed);
}
