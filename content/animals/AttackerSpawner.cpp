/*
 * Turns a request for an animal at some distance into a live one that stands on the ground and
 * faces the player. spawn checks the distance, spawn_point works out the place and heading from
 * the player's view, and release_attacker makes either an attacker or a calm wanderer. The count
 * and the log line follow only once an animal exists. attacker_ground and release_attacker use no
 * spawner state, so level code can share them.
 */
#include "content/animals/AttackerSpawner.h"

#include <cmath>
#include <cstdio>

#include "content/animals/Wanderers.h"
#include "level/PrisonDogcontroller.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

TL_DESCRIBE(AttackerSpawner) {
  t.field("bearing", &AttackerSpawner::bearing)
      .field("spawned", &AttackerSpawner::spawned)
      .op("SpawnDog", &AttackerSpawner::SpawnDog)
      .op("SpawnWolf", &AttackerSpawner::SpawnWolf)
      .op("SpawnBear", &AttackerSpawner::SpawnBear)
      .op("SpawnCalmWolf", &AttackerSpawner::SpawnCalmWolf)
      .op("SetBearing", &AttackerSpawner::SetBearing);
}

void AttackerSpawner::SpawnDog(float metres) { spawn(AttackerKind::GuardDog, metres, false); }
void AttackerSpawner::SpawnWolf(float metres) { spawn(AttackerKind::Wolf, metres, false); }
void AttackerSpawner::SpawnBear(float metres) { spawn(AttackerKind::Bear, metres, false); }
void AttackerSpawner::SpawnCalmWolf(float metres) { spawn(AttackerKind::Wolf, metres, true); }

bool AttackerSpawner::spawn_point(float metres, tl::Vec3& at, float& yaw) const {
  tl::Object* player = engine().find_with_tag("Player");
  if (!player) return false;
  const tl::Vec3 from = player->position();
  // Looking up or down must not shorten the distance, so the view is flattened and normalized. A
  // player looking straight up or down leaves almost nothing to normalize, and world forward
  // stands in.
  tl::Vec3 fwd = player->forward();
  fwd.y = 0;
  if (fwd.sqr_length() < 1e-6f) fwd = tl::Vec3::forward();
  const tl::Vec3 dir = tl::Quat::angle_axis(bearing, tl::Vec3::up()) * fwd.normalized();
  at = attacker_ground(scene(), from + dir * metres);
  // The heading is taken from the negated direction, so the animal looks back at the player: one
  // placed along +Z gets a yaw of 180.
  yaw = std::atan2(-dir.x, -dir.z) * tl::kRad2Deg;
  return true;
}

tl::Vec3 attacker_ground(tl::Scene& s, tl::Vec3 at) {
  // On the navmesh if there is one near, else on whatever ground is under the point.
  tl::Vec3 snapped;
  if (tl::sample_navmesh_position(s, at, 10, snapped)) return snapped;
  // The ray runs from 200 m above the point to 200 m below it, so ground higher than the point is
  // found too.
  if (auto hit = tl::physics::raycast(s, at + tl::Vec3{0, 200, 0}, {0, -1, 0}, 400)) return hit->point;
  return at;
}

tl::Object* release_attacker(tl::Scene& s, AttackerKind kind, bool calm, tl::Vec3 at, float yaw, float metres,
                             tl::Object* parent) {
  if (calm) {
    WandererLinks links;
    links.parent = parent;
    links.calm = {at};
    links.aggressive = kind;
    links.dress = [&s, kind](tl::Object& a) {
      const tl::Collider* body = a.get<tl::Collider>();
      give_attacker_health(s, a, kind, body ? body->center.y + body->size.y * 0.5f : 1.0f);
    };
    WandererSet set = add_wanderers(s, links);
    if (set.calm.empty()) return nullptr;
    set.calm.front()->set_rotation(tl::Quat::euler(0, yaw, 0));
    return set.calm.front();
  }
  tl::Object& made = spawn_attacker(s, kind, at, yaw, parent);
  // A calm animal never gets here. With a chase distance of 25, a release at 40 m raises it to 50;
  // a release at 20 m leaves it alone. The 10 m margin keeps the player inside the radius at the
  // start.
  if (auto* dog = made.get<PrisonDogcontroller>(); dog && metres >= dog->max_followdistance)
    dog->max_followdistance = metres + 10;
  return &made;
}

tl::Object* AttackerSpawner::spawn(AttackerKind kind, float metres, bool calm) {
  if (!std::isfinite(metres) || metres < 0) {
    log("AttackerSpawner: a distance must be a positive number of metres");
    return nullptr;
  }
  tl::Vec3 at;
  float yaw = 0;
  if (!spawn_point(metres, at, yaw)) {
    log("AttackerSpawner: no player to release animals near");
    return nullptr;
  }
  tl::Object* made = release_attacker(scene(), kind, calm, at, yaw, metres);
  if (!made) return nullptr;
  ++spawned;
  char line[160];
  std::snprintf(line, sizeof line, "AttackerSpawner: %s at (%.1f, %.1f, %.1f)", made->name.c_str(), at.x, at.y, at.z);
  log(line);
  return made;
}
