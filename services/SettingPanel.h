#pragma once
// The settings panel: a quality slider and a mute toggle.
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class SettingPanel : public tl::Behaviour {
  TL_COMPONENT(SettingPanel, tl::Behaviour)
 public:
  tl::Ref<tl::Slider> MySLider;
  // True while this panel holds the game's audio paused.
  static inline bool& issound = game_run.issound;

  void QualityFun();
  void Soundfun();
};
