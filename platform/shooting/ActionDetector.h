#pragma once
// The scene's relay between a shot and the time-scale control; presets look for it when
// they initialise and report detections and hits only when it exists.
#include "platform/core/Engine.h"

namespace tl {

class ActionDetector : public Behaviour {
  TL_COMPONENT(ActionDetector, Behaviour)
};

}  // namespace tl
