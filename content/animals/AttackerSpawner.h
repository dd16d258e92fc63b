#pragma once
// Releases attackers around the player while a level runs: a guard dog let loose, a wolf
// arriving, a calm animal grazing nearby. Each goes onto the navmesh the given distance
// away, `bearing` degrees right of where the player looks, facing the player. An attacker
// released beyond its chase radius has been set on the player: its radius grows to reach
// them. Levels and scripts call the operations ("call AttackerSpawner.SpawnDog 20").
#include "content/animals/Attackers.h"
#include "platform/core/Engine.h"

// The navmesh point nearest `at` (within 10 m), else the ground under it, else `at`.
tl::Vec3 attacker_ground(tl::Scene& scene, tl::Vec3 at);

// Puts one animal that fights back at `at`, facing `yaw`: an attacker set on the player
// `metres` away (its chase radius grows to reach them), or a calm one that grazes until
// the player comes within its radius. Calm ones carry their kind's health, so a shot can
// drop them before they turn.
tl::Object* release_attacker(tl::Scene& scene, AttackerKind kind, bool calm, tl::Vec3 at, float yaw, float metres,
                             tl::Object* parent = nullptr);

class AttackerSpawner : public tl::Behaviour {
  TL_COMPONENT(AttackerSpawner, tl::Behaviour)
 public:
  float bearing = 0;   // degrees right of the player's view
  int spawned = 0;     // attackers and calm animals released so far

  void SpawnDog(float metres);
  void SpawnWolf(float metres);
  void SpawnBear(float metres);
  // A calm wolf that turns into an attacking one when the player comes within 25 m.
  void SpawnCalmWolf(float metres);
  void SetBearing(float degrees) { bearing = degrees; }

  // Where a spawn `metres` away lands; false when there is no player to measure from.
  bool spawn_point(float metres, tl::Vec3& at, float& yaw) const;

 private:
  tl::Object* spawn(AttackerKind kind, float metres, bool calm);
};
