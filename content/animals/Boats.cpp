/*
 * Scatters random waypoints over a rectangle of water and sets boats sailing between them. All
 * boats share one route but start at different points of it while there are enough, each heading
 * for the next. No boats or no waypoints means nothing is created.
 */
#include "content/animals/Boats.h"

#include <string>

#include "content/animals/AttackerShapes.h"
#include "level/Waypoints.h"
#include "platform/ai/FaceTravel.h"

std::vector<tl::Object*> add_boats(tl::Scene& s, const BoatLinks& links) {
  std::vector<tl::Object*> out;
  if (links.count <= 0 || links.waypoints <= 0) return out;
  tl::Object& fleet = s.create("Boats", links.parent);
  fleet.set_position(links.center);
  tl::Object& route = s.create("BoatWaypoints", &fleet);
  std::vector<tl::Ref<tl::Object>> points;
  tl::Random& rnd = s.engine().random();
  for (int i = 0; i < links.waypoints; ++i) {
    tl::Object& p = s.create("WP" + std::to_string(i), &route);
    // Kept off the shore by a tenth of the water's size.
    const float x = rnd.range(-0.4f, 0.4f) * links.size.x, z = rnd.range(-0.4f, 0.4f) * links.size.y;
    // The size's second component spans Z. An 80 by 80 stretch puts points at most 32 m from the
    // centre on either axis, all at the surface height of the centre.
    p.set_position(links.center + tl::Vec3{x, 0, z});
    points.emplace_back(&p);
  }
  auto hull = tl::make_material("BoatHull", {0.45f, 0.25f, 0.12f, 1});
  auto cabin = tl::make_material("BoatCabin", {0.85f, 0.85f, 0.8f, 1});
  for (int b = 0; b < links.count; ++b) {
    tl::Object& boat = s.create("Boat" + std::to_string(b), &fleet);
    boat.set_position(points[static_cast<size_t>(b % links.waypoints)]->position());
    shapes::part(s, boat, "Hull", shapes::box({1.4f, 0.5f, 3.6f}), hull, {0, 0.1f, 0});
    // The cone's apex is on +Y, so the 90 degree turn points it forward, and the 45 degree one
    // squares its four-sided base with the hull. At 1.8, half the hull's length of 3.6, the base
    // sits on the front face.
    shapes::part(s, boat, "Bow", shapes::cone(0.7f, 0.9f, 4), hull, {0, 0.1f, 1.8f}, tl::Quat::euler(90, 45, 0));
    shapes::part(s, boat, "Cabin", shapes::box({1.0f, 0.8f, 1.2f}), cabin, {0, 0.75f, -0.5f});
    auto& wp = boat.add<Waypoints>();
    wp.waypoints = points;
    wp.current = (b + 1) % links.waypoints;
    wp.speed = links.speed;
    wp.WPradius = 2.0f;
    auto& face = boat.add<tl::FaceTravel>();
    face.turn_speed = 40;
    out.push_back(&boat);
  }
  return out;
}
