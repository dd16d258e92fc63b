#pragma once
// Slows the game clock for the bullet camera and lets it recover, a little every frame.
#include "platform/core/Engine.h"

class TimeManager : public tl::Behaviour {
  TL_COMPONENT(TimeManager, tl::Behaviour)
 public:
  float slowDownFactor = 0;
  float slowDownLength = 0;  // real seconds per unit of time scale regained

  void DoSlowotion(float timeValue, float duration);
  // A slow motion of this controller is in force: it has been asked, and its last request
  // was below 1. Only then does it recover, and only then may the rifle restore full
  // speed: a time scale set by someone else (pause, the loss screen, the level timer's
  // freeze) is left alone.
  bool slow_motion_active() const { return requested_ && slowDownFactor < 1; }
  void on_frame() override;

 private:
  bool requested_ = false;
};
