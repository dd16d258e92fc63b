#pragma once
// The scene's relay between a shot and the time-scale controller; it also initialises
// one preset of the action camera.
#include "platform/shooting/ActionDetector.h"
#include "platform/shooting/ActionPreset.h"
#include "shooting/TimeManager.h"
#include "state/GameState.h"

class bulletDetector : public tl::ActionDetector {
  TL_COMPONENT(bulletDetector, tl::ActionDetector)
 public:
  tl::Ref<tl::ActionPreset> ActionPresets;
  tl::Ref<TimeManager> time;
  bool folowChkSecond = false;
  static inline tl::Ref<bulletDetector>& instance = game_run.bulletDetector_instance;

  void slowMotionNow(float timeValue, float duration);
  void TimeReset();
  void chkFunction();
  void Inetialize();
  void on_first_frame() override;
};
