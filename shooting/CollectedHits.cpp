/*
 * Casts a ray, then sorts its hits by falling distance; the stable sort keeps equally distant hits
 * in raycast_all's order.
 */
#include "shooting/CollectedHits.h"

#include <algorithm>

std::vector<tl::RaycastHit> collect_hits(tl::Scene& s, tl::Vec3 origin, tl::Vec3 direction, float length) {
  std::vector<tl::RaycastHit> hits = tl::physics::raycast_all(s, origin, direction, length);
  std::stable_sort(hits.begin(), hits.end(),
                   [](const tl::RaycastHit& a, const tl::RaycastHit& b) { return a.distance > b.distance; });
  return hits;
}
