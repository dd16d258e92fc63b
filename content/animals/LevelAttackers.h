#pragma once
// The animals a level sets on the player: each comes at its time after the hunt starts,
// at its place on the ground, facing the player. Sits in the level's group, which the
// briefing's button shows when play starts; nothing more comes once the level is decided.
//
//   auto& la = level_group.add<LevelAttackers>();
//   la.placements = {{AttackerKind::GuardDog, false, {40, 20}, 15}};
#include <string>
#include <vector>

#include "content/animals/Attackers.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

struct LevelAttacker {
  AttackerKind kind = AttackerKind::GuardDog;
  bool calm = false;  // grazes until the player comes within 25 m
  tl::Vec2 at;        // world x/z
  float delay = 0;    // seconds of play before it is there
};

class LevelAttackers : public tl::Behaviour {
  TL_COMPONENT(LevelAttackers, tl::Behaviour)
 public:
  std::vector<LevelAttacker> placements;
  int released = 0;      // placements in play so far, in order of their delay
  float elapsed = 0;     // seconds of play since the group was shown

  void on_enabled() override;
  void on_frame() override;

 private:
  std::vector<bool> done_;
  void release(size_t i);
};

// The briefing's warning line for a level's attackers ("" when there are none), e.g.
// "BEWARE: 2 GUARD DOGS AND A BEAR HUNT HERE. SHOOT BEFORE THEY REACH YOU."; calm ones are
// said to graze until the player comes within 25 m.
std::string attacker_warning(const std::vector<LevelAttacker>& placements);
