#pragma once
// Animals that roam the level on their own: calm grazers on the navmesh that turn into
// an attacker when the player comes within 25 m, and runners on a character controller
// that pick far destinations and alternate between running and idling.
//
//   WandererLinks links;
//   links.calm = {{30, 0, 60}};           // become `aggressive` near the player
//   links.runners = {{-20, 0, 80}};
//   links.dress = [](tl::Object& animal) { /* health, hit zones */ };
//   add_wanderers(scene, links);
#include <functional>
#include <vector>

#include "content/animals/Attackers.h"
#include "platform/core/Scene.h"

struct WandererLinks {
  tl::Object* parent = nullptr;
  std::vector<tl::Vec3> calm;                   // animal-AI wanderers with ChangeAi
  AttackerKind aggressive = AttackerKind::Wolf;  // what the calm ones turn into
  float aggression_radius = 25;
  float wander_radius = 25;                     // around each calm animal's spawn point
  std::vector<tl::Vec3> runners;                // Enemy wanderers
  // Called on every animal made here, for the caller's health and hit zones.
  std::function<void(tl::Object&)> dress;
};

struct WandererSet {
  std::vector<tl::Object*> calm, runners;
};

WandererSet add_wanderers(tl::Scene& scene, const WandererLinks& links);
