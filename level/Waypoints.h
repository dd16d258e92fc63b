#pragma once
// Moves its object in a straight line from waypoint to a randomly chosen next one.
#include <vector>

#include "platform/core/Engine.h"

class Waypoints : public tl::Behaviour {
  TL_COMPONENT(Waypoints, tl::Behaviour)
 public:
  std::vector<tl::Ref<tl::Object>> waypoints;
  int current = 0;
  float speed = 0;
  float WPradius = 1;

  void on_frame() override;
};
