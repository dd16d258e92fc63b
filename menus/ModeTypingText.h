#pragma once
// Types the locked-mode message of the selection scene and then offers its OK button.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class ModeTypingText : public tl::Behaviour {
  TL_COMPONENT(ModeTypingText, tl::Behaviour)
 public:
  ModeTypingText() : TimePause(0.005f) {}
  float TimePause;
  std::string Complete_Text;
  std::string CharText;
  tl::Ref<tl::Text> DlgBar_Text;
  tl::Ref<tl::Object> OkBtn;
  tl::Ref<tl::Object> LockedModePanel;
  tl::Ref<tl::Object> MissionPanel;

  void ShowDlgBar(std::string messege);
  void LockedOkBtn();
  void SetOffPanel();

  // The message for a mode index; empty when the mode has none.
  static std::string locked_message(int modeindex);

  void on_first_frame() override;

 private:
  tl::Sequence typeText();
};
