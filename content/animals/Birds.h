#pragma once
// Birds circling between waypoints high above a point of the level.
#include <vector>

#include "platform/core/Scene.h"

struct BirdLinks {
  tl::Object* parent = nullptr;
  tl::Vec3 center;
  float radius = 60;   // of the ring of waypoints
  float height = 35;   // above `center`
  int count = 4;
  int waypoints = 6;
  float speed = 9;     // metres per second
};

std::vector<tl::Object*> add_birds(tl::Scene& scene, const BirdLinks& links);
