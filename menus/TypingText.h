#pragma once
// Types the level briefing into the objective panel and then offers its claim button.
#include <string>
#include <vector>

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
  // Per level, the animal part of its briefing, exactly as the level table writes it; set
  // in the scene. A level without an entry has no briefing.
  std::vector<std::string> AnimalTexts;

  void ShowDlgBar(std::string messege);
  void ActiveClaim();

  // A level's briefing ("KILL  1 MOOSE  WITH IN 90 SECONDS") from its animal text.
  static std::string briefing(const std::string& animal_text, int kills, float time_limit);

  void on_first_frame() override;

 private:
  tl::Sequence typeText();
};
