#pragma once
// Boats drifting between waypoints on a stretch of water.
#include <vector>

#include "platform/core/Scene.h"

struct BoatLinks {
  tl::Object* parent = nullptr;
  tl::Vec3 center;          // water surface centre
  tl::Vec2 size{80, 80};    // the waypoints stay inside this rectangle
  int count = 1;
  int waypoints = 5;
  float speed = 2.5f;
};

std::vector<tl::Object*> add_boats(tl::Scene& scene, const BoatLinks& links);
