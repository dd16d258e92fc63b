#pragma once
// The level's countdown clock: minutes:seconds, red in the last 10 s, fails the level
// when time runs out. Creating it freezes the scene until the cut scene releases it.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class Timer : public tl::Behaviour {
  TL_COMPONENT(Timer, tl::Behaviour)
 public:
  tl::Ref<tl::Text> timerText;
  float time = 300;
  tl::Ref<tl::Object> Timeup;
  std::string minutes;
  std::string seconds;

  static inline tl::Ref<Timer>& timemanager = game_run.Timer_timemanager;

  void on_created() override;
  void on_frame() override;

  // "m:s" the way the clock shows a remaining time (no leading zeros, seconds rounded).
  static std::string clock_text(float remaining, std::string* minutes_out = nullptr,
                                std::string* seconds_out = nullptr);
};
