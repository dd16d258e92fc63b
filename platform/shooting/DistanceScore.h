#pragma once
// Shows the score of a kill with a bonus for the distance of the shot.
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

class DistanceScore : public Behaviour {
  TL_COMPONENT(DistanceScore, Behaviour)
 public:
  Ref<Text> text;
  float bonus_per_100m = 1;  // +100 % of the score per 100 m
  float show_time = 2.5f;
  int total = 0;
  int last_points = 0;

  // Score times (1 + distance bonus), rounded; returns the points added.
  static int points_for(int score, float distance, float bonus_per_100m);
  int add_score(int score, float distance);
  void hide_text();
};

}  // namespace tl
