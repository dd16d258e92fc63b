#pragma once
// Types the level briefing into the objective panel and then offers its claim button.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class TypingText : public tl::Behaviour {
  TL_COMPONENT(TypingText, tl::Behaviour)
 public:
  TypingText() : TimePause(0.0001f) {}
  float TimePause;
  std::string Complete_Text;
  std::string CharText;
  tl::Ref<tl::Text> DlgBar_Text;
  tl::Ref<tl::Object> ClaimBtn;

  void ShowDlgBar(std::string messege);
  void ActiveClaim();

  // The briefing of level i ("KILL  1 MOOSE  WITH IN 90 SECONDS"); empty outside 0..19.
  static std::string briefing(int level, int kills, float time_limit);
  // The animal part of level i's briefing, as the table writes it.
  static const char* animal_text(int level);

  void on_first_frame() override;

 private:
  tl::Sequence typeText();
};
