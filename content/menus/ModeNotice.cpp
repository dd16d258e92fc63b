#include "content/menus/ModeNotice.h"

#include "content/menus/MenuUi.h"
#include "menus/ModeTypingText.h"
#include "platform/store/PlayerState.h"

namespace {
// The classic hunt's message: the mode next in the row after the open one.
constexpr int kNoticeModeIndex = 1;
}  // namespace

TL_DESCRIBE(ModeNoticeOpener) { t.field("notice", &ModeNoticeOpener::notice); }

void ModeNoticeOpener::on_first_frame() {
  const tl::Store* store = engine().store;
  MissionSelection* ms = MissionSelection::instance.get();
  if (!notice || !store || !ms) return;
  // Only over the modes: a visit that opens straight on the level list is a hunt in progress.
  const bool on_modes = ms->ModesPanel && ms->ModesPanel->active_self();
  const int levels = tl::player_state::level_count();
  if (on_modes && levels > 0 && tl::player_state::unlocked(*store) >= levels) notice->set_active(true);
}

void build_mode_notice(tl::Scene& s, tl::Object& ui, MissionSelection& ms) {
  using namespace menus_ui;
  ms.modeindex = kNoticeModeIndex;

  tl::Object& panel = fill_image(s, ui, "ModeNoticePanel", palette::dim).object();
  tl::Object& card = image(s, panel, "Card", anchor::centre, {0, 20}, {760, 320}, palette::panel).object();
  text(s, card, "Title", "EVERY LEVEL HUNTED", anchor::top, {0, -40}, {680, 50}, 32, palette::amber);
  tl::Text& msg = text(s, card, "DlgBar_Text", "", anchor::centre, {0, 10}, {680, 110}, 28, palette::snow);

  auto& typing = panel.add<ModeTypingText>();
  tl::Object& ok =
      button(s, card, "OkBtn", "OK", anchor::bottom, {0, 60}, {200, 100}, palette::moss, &typing, "LockedOkBtn").object();
  ok.set_active(false);
  typing.DlgBar_Text = tl::Ref<tl::Text>(&msg);
  typing.OkBtn = ok.ref();
  typing.LockedModePanel = panel.ref();
  typing.MissionPanel = ms.MissionPanel;
  panel.set_active(false);

  ui.add<ModeNoticeOpener>().notice = panel.ref();
}
