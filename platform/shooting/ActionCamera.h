#pragma once
// The action camera: holds the presets bullets report to, what they reported (a target
// seen, a target hit), and a time-scale control of its own that pulls the clock back to
// its target unless another time system is declared in use.
#include <vector>

#include "platform/core/Engine.h"

namespace tl {

class ActionPreset;

class ActionCamera : public Behaviour {
  TL_COMPONENT(ActionCamera, Behaviour)
 public:
  std::vector<Ref<ActionPreset>> presets;
  int preset_index = 0;
  bool random_preset = false;
  // Another component drives the time scale; this camera then leaves it alone.
  bool other_time_system = false;
  float time_scale_target = 1;

  // What the presets reported for the current shot.
  bool target_detected = false;
  Ref<Object> look_target;
  bool target_hit = false;
  Vec3 hit_point;

  // The preset a new bullet reports to: the one at preset_index unless the random choice
  // is on or the index is outside the list; none when the list is empty.
  ActionPreset* choose_preset();
  // A slow motion of the camera's own, for `real_seconds` of real time.
  void start_slow_motion(float time_scale, float real_seconds);
  bool slowing() const { return slow_until_ > 0; }
  // Forgets the last shot's reports.
  void clear_reports();

  void on_frame() override;

 private:
  double slow_until_ = 0;
};

}  // namespace tl
