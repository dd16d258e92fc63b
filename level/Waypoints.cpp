/*
 * Steps the object towards the current waypoint each frame and picks another index once it comes
 * within WPradius.
 */
#include "level/Waypoints.h"

TL_DESCRIBE(Waypoints) {
  t.field("waypoints", &Waypoints::waypoints)
      .field("current", &Waypoints::current)
      .field("speed", &Waypoints::speed)
      .field("WPradius", &Waypoints::WPradius);
}

void Waypoints::on_frame() {
  const int n = static_cast<int>(waypoints.size());
  if (n == 0) return;
  if (current < 0 || current >= n) current = 0;
  if (!waypoints[current]) return;
  tl::Vec3 pos = object().position();
  if (tl::distance(pos, waypoints[current]->position()) < WPradius) {
    // The draw covers the whole list, so the waypoint just reached can come up again.
    current = engine().random().range(0, n);
    if (!waypoints[current]) return;
  }
  object().set_position(tl::move_towards(pos, waypoints[current]->position(), speed * engine().time().delta_time));
}
