/*
 * Chooses the preset for a bullet and steers the engine's time scale. A slow motion sets the scale
 * at once and holds off the easing in on_frame until its deadline passes.
 */
#include "platform/shooting/ActionCamera.h"

#include "platform/shooting/ActionPreset.h"

namespace tl {

ActionPreset* ActionCamera::choose_preset() {
  if (presets.empty()) return nullptr;
  int n = static_cast<int>(presets.size());
  // The result indexes the list, so this relies on range(0, n) staying below n.
  int i = (!random_preset && preset_index >= 0 && preset_index < n) ? preset_index : engine().random().range(0, n);
  return presets[static_cast<size_t>(i)].get();
}

void ActionCamera::start_slow_motion(float time_scale, float real_seconds) {
  engine().time().time_scale = time_scale;
  // Measured in unscaled time, so the slowdown does not stretch its own length: started at 10 for
  // 2 seconds, it ends at 12 whatever the scale.
  slow_until_ = engine().time().unscaled_time + real_seconds;
}

// Presets only ever raise these flags, so without this call a report would carry over to the next
// shot.
void ActionCamera::clear_reports() {
  target_detected = false;
  look_target = nullptr;
  target_hit = false;
  hit_point = {};
}

void ActionCamera::on_frame() {
  Time& t = engine().time();
  if (slow_until_ > 0 && t.unscaled_time >= slow_until_) slow_until_ = 0;
  if (other_time_system || slowing()) return;
  // Halves the gap once per frame, whatever the frame's length: from 0.2 towards 1 it goes 0.6,
  // 0.8, 0.9.
  t.time_scale += (time_scale_target - t.time_scale) * 0.5f;
}

TL_DESCRIBE(ActionCamera) {
  t.field("preset_index", &ActionCamera::preset_index)
      .field("random_preset", &ActionCamera::random_preset)
      .field("other_time_system", &ActionCamera::other_time_system)
      .field("target_detected", &ActionCamera::target_detected)
      .field("target_hit", &ActionCamera::target_hit)
      .op("clear_reports", &ActionCamera::clear_reports);
}

}  // namespace tl
