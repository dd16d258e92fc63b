/*
 * Picks the locked-mode message from the selection screen's modeindex on the first frame, types it
 * through the shared typewriter and shows OkBtn a second later. Closing the message swaps
 * LockedModePanel for MissionPanel. The typing state stays in this component's fields, which the
 * typewriter is given to work on.
 */
#include "menus/ModeTypingText.h"

#include "menus/MissionSelection.h"
#include "menus/Typewriter.h"


TL_DESCRIBE(ModeTypingText) {
  t.field("TimePause", &ModeTypingText::TimePause)
      .field("Complete_Text", &ModeTypingText::Complete_Text)
      .field("CharText", &ModeTypingText::CharText)
      .field("DlgBar_Text", &ModeTypingText::DlgBar_Text)
      .field("OkBtn", &ModeTypingText::OkBtn)
      .field("LockedModePanel", &ModeTypingText::LockedModePanel)
      .field("MissionPanel", &ModeTypingText::MissionPanel)
      .op("ShowDlgBar", &ModeTypingText::ShowDlgBar)
      .op("LockedOkBtn", &ModeTypingText::LockedOkBtn)
      .op("SetOffPanel", &ModeTypingText::SetOffPanel);
}

std::string ModeTypingText::locked_message(int modeindex) {
  switch (modeindex) {
    case 0: return "SNIPER MODE IS LOCKED NOW PLAY SAFARI MODE FIRST";
    case 1: return "CLASSIC MODE IS LOCKED NOW PLAY SAFARI MODE FIRST";
    case 2: return "FREE MODE IS LOCKED NOW PLAY SAFARI MODE FIRST";
    default: return {};
  }
}

void ModeTypingText::on_first_frame() {
  MissionSelection* selection = MissionSelection::instance.get();
  // Without a selection screen the index becomes -1, which has no message; the component then
  // types nothing and leaves OkBtn alone.
  std::string msg = locked_message(selection ? selection->modeindex : -1);
  if (msg.empty()) return;
  ShowDlgBar(msg);
  invoke("SetOffPanel", 1);
}

void ModeTypingText::ShowDlgBar(std::string messege) {
  typewriter::show({*this, CharText, Complete_Text, DlgBar_Text, TimePause}, std::move(messege));
}

tl::Sequence ModeTypingText::typeText() { return typewriter::type({*this, CharText, Complete_Text, DlgBar_Text, TimePause}); }

// Despite its name this switches the OK button on; it is the delayed step started by
// on_first_frame.
void ModeTypingText::SetOffPanel() {
  if (OkBtn) OkBtn->set_active(true);
}

void ModeTypingText::LockedOkBtn() {
  // The click comes from the selection screen, as this component has no clip of its own.
  if (MissionSelection* selection = MissionSelection::instance.get()) selection->ClickSound();
  if (LockedModePanel) LockedModePanel->set_active(false);
  if (MissionPanel) MissionPanel->set_active(true);
  if (DlgBar_Text) DlgBar_Text->object().set_active(false);
}
