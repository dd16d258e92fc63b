/*
 * Types the current level's kill-count briefing into a text bar and switches on the claim button a
 * little later. On the first frame the level index picks the animal text, kill count and time
 * limit, which are joined into one line and handed to the shared typewriter. Showing the button
 * runs on its own delay, not on the end of the typing.
 */
#include "menus/TypingText.h"

#include "menus/Typewriter.h"

#include "hud/GamePlay_GUI_Handler.h"
#include "level/LevelsHandler.h"
#include "level/NumberText.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(TypingText) {
  t.field("TimePause", &TypingText::TimePause)
      .field("Complete_Text", &TypingText::Complete_Text)
      .field("CharText", &TypingText::CharText)
      .field("DlgBar_Text", &TypingText::DlgBar_Text)
      .field("ClaimBtn", &TypingText::ClaimBtn)
      .field("AnimalTexts", &TypingText::AnimalTexts)
      .op("ShowDlgBar", &TypingText::ShowDlgBar)
      .op("ActiveClaim", &TypingText::ActiveClaim);
}

std::string TypingText::briefing(const std::string& animal_text, int kills, float time_limit) {
  // The animal text brings its own spaces: "KILL  " + "1" + " MOOSE  WITH IN " + "90" + "
  // SECONDS".
  return "KILL  " + std::to_string(kills) + animal_text + shortest_number_text(time_limit) + " SECONDS";
}

void TypingText::on_first_frame() {
  int i = Global_Scripts::CurrLevelIndex;
  if (i < 0 || i >= static_cast<int>(AnimalTexts.size())) return;
  GamePlay_GUI_Handler* gui = GamePlay_GUI_Handler::instance.get();
  LevelsHandler* lh = LevelsHandler::instance.get();
  // All three tables are indexed by the same level, so each is bounds-checked before use.
  if (!gui || !lh || i >= static_cast<int>(gui->kills.size()) || i >= static_cast<int>(lh->TimeCount.size())) {
    log("TypingText: no level tables for level " + std::to_string(i));
    return;
  }
  ShowDlgBar(briefing(AnimalTexts[static_cast<size_t>(i)], gui->kills[i], lh->TimeCount[i]));
  invoke("ActiveClaim", 2);
}

void TypingText::ShowDlgBar(std::string messege) {
  typewriter::show({*this, CharText, Complete_Text, DlgBar_Text, TimePause}, std::move(messege));
}

tl::Sequence TypingText::typeText() { return typewriter::type({*this, CharText, Complete_Text, DlgBar_Text, TimePause}); }

void TypingText::ActiveClaim() {
  if (ClaimBtn) ClaimBtn->set_active(true);
}
