#pragma once
// Animals that fight back: guard dogs and wolves that chase the player on the navmesh,
// bark, and bite through a trigger that is live for one second of every attack.
//
//   AttackerLinks links;
//   links.parent = level_group;            // optional; the scene root otherwise
//   links.dogs = {{10, 0, 40}, {-12, 0, 35}};
//   add_attackers(scene, links);
//
// The player is found by the tag "Player" (its body collider must carry that tag and a
// DamageCharacter); the blood overlay comes from the HUD on the "GameController" object.
#include <vector>

#include "platform/core/Scene.h"

enum class AttackerKind { GuardDog = 0, Wolf = 1, Bear = 2 };

struct AttackerLinks {
  tl::Object* parent = nullptr;
  std::vector<tl::Vec3> dogs;    // guard dogs
  std::vector<tl::Vec3> wolves;  // wolves
  std::vector<tl::Vec3> bears;   // bears
  float punch_rate = -1;         // seconds between attacks; negative: each kind's own
  int bite_damage = -1;          // health a bite takes; negative: each kind's own
  float chase_radius = 25;
};

struct AttackerSet {
  std::vector<tl::Object*> all;  // in the order dogs, wolves, bears
};

AttackerSet add_attackers(tl::Scene& scene, const AttackerLinks& links);

// The scene's template of one kind (made on first use): what a calm animal turns into,
// or what a level copies itself. The copy is tagged "Enemy" and has its own health.
tl::Object& attacker_template(tl::Scene& scene, AttackerKind kind);

// Makes any animal model fight back like the attackers above: a navmesh agent (kept if
// it has one), a bark source, the bite trigger reaching `reach` metres ahead with its
// damageGiver, and the PrisonDogcontroller driving them. Health and hit zones stay the
// caller's. Returns the controller for further tuning.
struct AttackerArming {
  float speed = 6;         // chase speed, m/s
  float reach = 2;         // stopping distance and attack range, metres
  float punch_rate = 1;    // seconds between attacks
  int damage = 10;         // health a bite takes
  float bite_height = 0.6f;  // metres above the animal's origin
  const char* voice = "growl";
};
class PrisonDogcontroller;
PrisonDogcontroller& arm_attacker(tl::Scene& scene, tl::Object& animal, const AttackerArming& arming);

// The health of an animal that fights back: tag "Enemy", a hit receiver for the bullet's
// message, a DamageCharacter of the kind's strength with its bar `height` metres up, and
// the kind's dead body. Attackers have it; so do calm animals that will turn into one.
class DamageCharacter;
DamageCharacter& give_attacker_health(tl::Scene& scene, tl::Object& root, AttackerKind kind, float height);

// One attacker at a point, facing `yaw` degrees.
tl::Object& spawn_attacker(tl::Scene& scene, AttackerKind kind, tl::Vec3 position, float yaw = 0,
                           tl::Object* parent = nullptr);
