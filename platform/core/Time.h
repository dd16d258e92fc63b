#pragma once
// The frame's clock: what every behaviour reads as the time of this frame. Game logic
// reads time only from here, never from the wall clock.
#include <cstdint>

namespace tl {

struct Time {
  float time_scale = 1.0f;
  float delta_time = 0;           // scaled; the physics step length inside physics steps
  float unscaled_delta_time = 0;
  float fixed_delta_time = 0.02f;  // physics step length in scaled time
  float maximum_delta_time = 1.0f / 3.0f;
  double time = 0;                 // scaled seconds since start
  double unscaled_time = 0;
  double fixed_time = 0;
  int64_t frame_count = 0;
  bool in_physics_step = false;
  int target_frame_rate = -1;
  float smooth_delta_time = 0;

  // Starts a frame of `real_dt` real seconds; returns its scaled length.
  float begin_frame(float real_dt) {
    unscaled_delta_time = real_dt;
    float dt = (real_dt < maximum_delta_time ? real_dt : maximum_delta_time) * time_scale;
    delta_time = dt;
    time += dt;
    unscaled_time += real_dt;
    frame_count += 1;
    smooth_delta_time = smooth_delta_time == 0 ? dt : smooth_delta_time + (dt - smooth_delta_time) * 0.2f;
    return dt;
  }
};

}  // namespace tl
