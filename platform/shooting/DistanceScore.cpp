/*
 * Works out distance-weighted points, keeps the running total and shows each award for a short
 * time.
 */
#include "platform/shooting/DistanceScore.h"

#include <cmath>
#include <string>

namespace tl {

int DistanceScore::points_for(int score, float distance, float bonus_per_100m) {
  // A negative distance counts as 0. A score of 100 at 250 m with a bonus of 1 gives 100 * (1 +
  // 2.5) = 350.
  float d = std::max(0.0f, distance);
  return static_cast<int>(std::lround(static_cast<float>(score) * (1 + bonus_per_100m * d / 100)));
}

int DistanceScore::add_score(int score, float distance) {
  last_points = points_for(score, distance, bonus_per_100m);
  total += last_points;
  if (text) {
    text->text = "+" + std::to_string(last_points) + "  " + std::to_string(static_cast<int>(std::lround(distance))) + "M";
    text->object().set_active(true);
    // Drops the timer of an earlier award, which would otherwise hide this one too soon. The name
    // matches the operation registered below.
    cancel_invoke("hide_text");
    invoke("hide_text", show_time);
  }
  return last_points;
}

void DistanceScore::hide_text() {
  if (text) text->object().set_active(false);
}

TL_DESCRIBE(DistanceScore) {
  t.field("total", &DistanceScore::total)
      .field("last_points", &DistanceScore::last_points)
      .field("bonus_per_100m", &DistanceScore::bonus_per_100m)
      .op("hide_text", &DistanceScore::hide_text);
}

}  // namespace tl
