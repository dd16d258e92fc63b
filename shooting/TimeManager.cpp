#include "shooting/TimeManager.h"

#include <algorithm>

void TimeManager::DoSlowotion(float timeValue, float duration) {
  slowDownFactor = timeValue;
  slowDownLength = duration;
  requested_ = true;
  tl::Time& t = engine().time();
  t.time_scale = timeValue;
  t.fixed_delta_time = t.time_scale * 0.02f;
}

void TimeManager::on_frame() {
  if (!slow_motion_active()) return;
  tl::Time& t = engine().time();
  // A zero length gives an infinite step, which the clamp turns into 0.5.
  t.time_scale += (1.0f / slowDownLength) * t.unscaled_delta_time;
  t.time_scale = std::clamp(t.time_scale, 0.000001f, 0.5f);
}

// Recovery runs before the rifle's step, so full speed is back within the same frame.
TL_DESCRIBE(TimeManager) {
  t.order(-100).field("slowDownFactor", &TimeManager::slowDownFactor).field("slowDownLength", &TimeManager::slowDownLength);
}
