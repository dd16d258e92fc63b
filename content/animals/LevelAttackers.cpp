/*
 * Releases a level's listed animals one by one as their delays run out, and words the warning that
 * announces them. on_frame keeps the clock and a done flag per placement, and release does the
 * placing through the same helpers as AttackerSpawner. The clock and the flags start afresh each
 * time the component is enabled.
 */
#include "content/animals/LevelAttackers.h"

#include <cmath>
#include <cstdio>

#include "content/animals/AttackerSpawner.h"
#include "state/Global_Scripts.h"

TL_DESCRIBE(LevelAttackers) {
  t.field("released", &LevelAttackers::released).field("elapsed", &LevelAttackers::elapsed);
}

void LevelAttackers::on_enabled() {
  elapsed = 0;
  done_.assign(placements.size(), false);
}

void LevelAttackers::on_frame() {
  // A won or lost level sends nothing more.
  if (Global_Scripts::timeOver) return;
  elapsed += engine().time().delta_time;
  // The list may be filled after on_enabled, so the flags are matched to it before they are
  // indexed.
  if (done_.size() != placements.size()) done_.assign(placements.size(), false);
  for (size_t i = 0; i < placements.size(); ++i)
    if (!done_[i] && elapsed >= placements[i].delay) release(i);
}

void LevelAttackers::release(size_t i) {
  // Marked before anything can fail, so a placement that yields no animal is not tried again on
  // every frame.
  done_[i] = true;
  const LevelAttacker& p = placements[i];
  tl::Object* player = engine().find_with_tag("Player");
  // The placement is a map position: its y is the world's Z, and the height comes from the ground
  // found there.
  const tl::Vec3 at = attacker_ground(scene(), {p.at.x, 0, p.at.y});
  // Without a player the target is the spot itself, which gives a distance and a yaw of 0, and the
  // animal is still released.
  const tl::Vec3 to = player ? player->position() : at;
  const float yaw = std::atan2(to.x - at.x, to.z - at.z) * tl::kRad2Deg;
  // At the top of the scene, as animals set loose are: nothing of the group holds them.
  tl::Object* made = release_attacker(scene(), p.kind, p.calm, at, yaw, tl::distance(at, to));
  if (!made) return;
  ++released;
  char line[160];
  std::snprintf(line, sizeof line, "LevelAttackers: %s%s at (%.1f, %.1f, %.1f)", p.calm ? "calm " : "",
                made->name.c_str(), at.x, at.y, at.z);
  log(line);
}

// Builds the sentence from counts per kind, in enum order. One dog, two wolves and one bear read
// "A GUARD DOG, 2 WOLVES AND A BEAR"; an empty list gives an empty string.
std::string attacker_warning(const std::vector<LevelAttacker>& placements) {
  int count[3] = {0, 0, 0};
  for (const LevelAttacker& p : placements) ++count[static_cast<int>(p.kind)];
  static const char* kOne[] = {"A GUARD DOG", "A WOLF", "A BEAR"};
  static const char* kMany[] = {"GUARD DOGS", "WOLVES", "BEARS"};
  std::vector<std::string> parts;
  for (int k = 0; k < 3; ++k) {
    if (count[k] == 1) parts.emplace_back(kOne[k]);
    if (count[k] > 1) parts.push_back(std::to_string(count[k]) + " " + kMany[k]);
  }
  if (parts.empty()) return "";
  std::string list = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) list += (i + 1 == parts.size() ? " AND " : ", ") + parts[i];
  // Singular wording depends on the number of animals, not of kinds: two wolves make one entry in
  // the list but still "HUNT".
  const bool one = placements.size() == 1;
  size_t calm = 0;
  for (const LevelAttacker& p : placements) calm += p.calm;
  std::string then = calm == placements.size() ? (one ? "IT GRAZES UNTIL YOU ARE WITHIN 25 M." : "THEY GRAZE UNTIL YOU ARE WITHIN 25 M.")
                     : calm > 0                ? "GRAZING ONES ATTACK WITHIN 25 M."
                     : one                     ? "SHOOT BEFORE IT REACHES YOU."
                                               : "SHOOT BEFORE THEY REACH YOU.";
  return "BEWARE: " + list + (one ? " HUNTS" : " HUNT") + " HERE. " + then;
}
