#pragma once
// The levels of the hunt, read from content/data/levels.toml: the animal, what must be
// killed and in how long, the points, where the player and the animals stand, and how the
// opening cut scene frames the animal. Positions are on the shared terrain (x, z in
// metres); heights come from the ground.
#include <string>
#include <vector>

#include "content/animals/AnimalKinds.h"
#include "content/animals/Attackers.h"

// A place seen from the player's spawn: degrees right of the view, metres away.
struct Bearing {
  float degrees;
  float metres;
};

// An animal in the level that can hurt the player, placed like the targets.
struct AttackerPlacement {
  AttackerKind kind = AttackerKind::GuardDog;
  bool calm = false;   // grazes until the player comes within its chase radius, then attacks
  Bearing at{0, 0};
  float delay = 0;     // seconds after the hunt starts before it is there; 0: from the start
};

struct LevelRow {
  AnimalKind target;            // what the level's targets are copies of
  std::string name;             // shown by the cut scene and the HUD
  std::string briefing;         // the animal part of the typed mission, spaces as written
  float weight_kg;              // shown as "<weight> KG"
  int kills;                    // kills that win the level (briefing and HUD count)
  int target_count;             // targets created at free spawn points
  float time_limit;             // seconds
  int points;                   // the HUD's "<points> PTS"
  int stars;                    // stars index the win panel shows once this level is won
  AnimalKind second;            // a second species standing in the level's group (Count: none)
  Bearing second_at;
  tl::Vec2 player;              // player spawn (the first of the level's player points)
  float player_yaw;             // degrees, 0 = +Z
  std::vector<Bearing> target_spawns;  // at least target_count points
  std::vector<AnimalKind> random_animals;
  bool birds;                   // a flock circles above the level
  // Opening cut scene: where its animal stands, and the camera seen from the animal.
  Bearing cut_animal;
  Bearing cut_camera;           // degrees around the animal from its facing, metres
  float cut_camera_height;      // metres above the animal's ground
  float birds_height;           // the flock's pose, metres above the cut-scene animal
  std::vector<AttackerPlacement> attackers = {};  // none on the calm levels
};

// The rows of levels.toml, read on first use; throws tl::data::DataError on a bad entry.
const std::vector<LevelRow>& level_table();
int level_count();
const LevelRow& level_row(int level);  // clamped into the table

namespace tl::data {
class DataFile;
}
// Reads the [[level]] entries of a levels file.
std::vector<LevelRow> read_level_table(tl::data::DataFile& f);

// Stars of the level-complete panel, indexed by the stored "Unlocked" (0..level count).
std::vector<int> total_stars_table();
// The animal text of each level's briefing, in level order.
std::vector<std::string> briefing_animal_texts();

// World x/z of a bearing from a level's player spawn.
tl::Vec2 bearing_point(const LevelRow& row, Bearing b);
