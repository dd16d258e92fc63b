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
      .op("ShowDlgBar", &TypingText::ShowDlgBar)
      .op("ActiveClaim", &TypingText::ActiveClaim);
}

const char* TypingText::animal_text(int level) {
  static constexpr const char* kAnimals[20] = {
      " MOOSE  WITH IN ",
      " BULL  WITH IN ",
      " DEER  WITH IN ",
      " CROCODILE  WITH IN ",
      " BRONTOSAURUS  WITH IN ",
      " CHEETAH  WITH IN ",
      " GAZELLE  WITH IN ",
      " BEAR  WITH IN ",
      " GASTORNIS  WITH IN ",
      " HIPPOPOTAMUS  WITH IN ",
      " WOLF  WITH IN ",
      "TYRANNOSAURUS  WITH IN ",
      " ELEPHANT  WITH IN ",
      " PARASAUR  WITH IN ",
      " ELEPHANT AND DINASAUR WITH IN ",
      " MOOSE AND BULL  WITH IN ",
      " DINASAUR  WITH IN ",
      " HYENA AND WOLF  WITH IN ",
      " BEAR AND DEER  WITH IN ",
      " BRONTOSAURUS  AND TIRANOSAURUS  WITH IN ",
  };
  return level >= 0 && level < 20 ? kAnimals[level] : "";
}

std::string TypingText::briefing(int level, int kills, float time_limit) {
  if (level < 0 || level > 19) return {};
  return "KILL  " + std::to_string(kills) + animal_text(level) + shortest_number_text(time_limit) + " SECONDS";
}

void TypingText::on_first_frame() {
  int i = Global_Scripts::CurrLevelIndex;
  if (i < 0 || i > 19) return;
  GamePlay_GUI_Handler* gui = GamePlay_GUI_Handler::instance.get();
  LevelsHandler* lh = LevelsHandler::instance.get();
  if (!gui || !lh || i >= static_cast<int>(gui->kills.size()) || i >= static_cast<int>(lh->TimeCount.size())) {
    log("TypingText: no level tables for level " + std::to_string(i));
    return;
  }
  ShowDlgBar(briefing(i, gui->kills[i], lh->TimeCount[i]));
  invoke("ActiveClaim", 2);
}

void TypingText::ShowDlgBar(std::string messege) {
  typewriter::show({*this, CharText, Complete_Text, DlgBar_Text, TimePause}, std::move(messege));
}

tl::Sequence TypingText::typeText() { return typewriter::type({*this, CharText, Complete_Text, DlgBar_Text, TimePause}); }

void TypingText::ActiveClaim() {
  if (ClaimBtn) ClaimBtn->set_active(true);
}
