#pragma once
// Every hit along a ray, listed so that the last one is the collider nearest the origin.
// The aim ray and the bullet's impact stage read their zone from the last collected hit;
// the physics engine lists hits in an order of its own (moving and resting colliders,
// tree layout), which would let terrain far behind an animal stand last and swallow the
// zone, so the list is put farthest first.
#include <vector>

#include "platform/Physics.h"

std::vector<tl::RaycastHit> collect_hits(tl::Scene& s, tl::Vec3 origin, tl::Vec3 direction, float length);
