#pragma once
// The playable mode's opening animation: its events open the mode and then the level list.
#include "platform/core/Engine.h"

class UnlockModeBG : public tl::Behaviour {
  TL_COMPONENT(UnlockModeBG, tl::Behaviour)
 public:
  tl::Ref<tl::Object> ModeImage, ModeUnzip, UnlockModePanel, LevelsPanel, ModesPanel, ModeBack, LevelBack;

  void ModeUnzipped();
  void OnLevelContaier();
  // The opening plays each time the panel is shown, not only the first time.
  void on_enabled() override;
};
