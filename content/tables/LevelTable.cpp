/*
 * Turns levels.toml into LevelRow values once, checking each entry as it is read, and answers
 * questions about levels from that one cached table. A file passes through load_levels and
 * read_level_table to read_row, which fills one row per entry. Places near the player stay as
 * bearings in the row until bearing_point turns them into world positions. A callback registered
 * at static initialization reports the level and rifle counts to the player state.
 */
#include "content/tables/LevelTable.h"

#include <algorithm>
#include <cmath>

#include "content/common/DataFile.h"
#include "content/shooting/RifleTable.h"
#include "platform/core/ContentRegistry.h"
#include "platform/store/PlayerState.h"

namespace {

using tl::data::Entry;

// The names stand in enum order, so an index into this list is the AnimalKind itself. Both
// animal_kind and the "random_animals" check rely on that.
std::vector<std::string_view> animal_kind_names() {
  std::vector<std::string_view> names;
  for (int k = 0; k < kAnimalKindCount; ++k) names.push_back(animal_shape(static_cast<AnimalKind>(k)).id);
  return names;
}

AnimalKind animal_kind(Entry& e, std::string_view key) {
  static const std::vector<std::string_view> names = animal_kind_names();
  return static_cast<AnimalKind>(e.choice(key, names));
}

// Metres and degrees generous enough for any terrain the game makes.
constexpr float kFar = 10000;

tl::Vec2 point(Entry& e, std::string_view key) {
  std::vector<float> v = e.numbers(key, 2, 2, -kFar, kFar);
  return {v[0], v[1]};
}

// The file gives degrees first, then metres.
Bearing bearing(Entry& e, std::string_view key) {
  std::vector<float> v = e.numbers(key, 2, 2, -kFar, kFar);
  return {v[0], v[1]};
}

LevelRow read_row(Entry& e) {
  LevelRow r{};
  r.name = e.text("name");
  r.briefing = e.text("briefing");
  r.target = animal_kind(e, "target");
  r.weight_kg = e.number("weight_kg", 0, 1e6f);
  r.kills = e.integer("kills", 1, 1000);
  r.target_count = e.integer("targets", 0, 1000);
  r.time_limit = e.number("time_limit", 1, 1e5f);
  r.points = e.integer("points", 0, 1000000);
  r.stars = e.integer("stars", 0, 2);
  r.player = point(e, "player");
  r.player_yaw = e.number("player_yaw", -360, 360);
  for (const std::vector<float>& b : e.rows("target_spawns", 2, -kFar, kFar)) r.target_spawns.push_back({b[0], b[1]});
  // Spare points are allowed: 5 targets with 7 points pass, 5 with 4 fail. A level with 0 targets
  // may leave the list empty.
  if (static_cast<int>(r.target_spawns.size()) < r.target_count)
    e.fail("target_spawns", "'target_spawns' has " + std::to_string(r.target_spawns.size()) + " points for " +
                                std::to_string(r.target_count) + " targets: each target needs its own");
  // AnimalKind::Count stands for no second species. "second_at" is read only when "second" is
  // present, so a level without one can omit both.
  r.second = AnimalKind::Count;
  r.second_at = {0, 0};
  if (e.has("second")) {
    r.second = animal_kind(e, "second");
    r.second_at = bearing(e, "second_at");
  }
  static const std::vector<std::string_view> names = animal_kind_names();
  // A kind listed twice is kept twice. The call to fail has to throw, since the line after it
  // would cast the end position to a kind.
  for (const std::string& k : e.texts("random_animals")) {
    auto it = std::find(names.begin(), names.end(), k);
    if (it == names.end()) e.fail("random_animals", "'random_animals' names \"" + k + "\", not an animal kind");
    r.random_animals.push_back(static_cast<AnimalKind>(it - names.begin()));
  }
  r.birds = e.boolean("birds");
  r.birds_height = e.number("birds_height", 0, 1000);
  r.cut_animal = bearing(e, "cut_animal");
  r.cut_camera = bearing(e, "cut_camera");
  r.cut_camera_height = e.number("cut_camera_height", 0, 1000);
  e.each("attackers", [&](Entry& a) {
    AttackerPlacement p;
    // The chosen position is cast straight to AttackerKind, so these names must stay in the order
    // of that enum.
    p.kind = static_cast<AttackerKind>(a.choice("kind", {"GuardDog", "Wolf", "Bear"}));
    p.calm = a.boolean_or("calm", false);
    p.at = bearing(a, "at");
    p.delay = a.number_or("delay", 0, 0, 1e5f);
    r.attackers.push_back(p);
  });
  return r;
}

std::vector<LevelRow> load_levels() {
  tl::data::DataFile f = tl::data::DataFile::load(tl::data::content_dir() / "levels.toml");
  return read_level_table(f);
}

// Tells the game logic how many levels and rifles there are; reading the files here means a
// bad entry stops the program at start rather than at the first gameplay scene.
[[maybe_unused]] const bool sizes_registered = tl::ContentRegistry::set_content_sizes([] {
  const tl::ContentSizes sizes{level_count(), tl::rifle_count()};
  tl::player_state::set_content_counts(sizes.levels, sizes.rifles);
  return sizes;
});

}  // namespace

// Reads whichever file it is given and leaves the cached table alone.
std::vector<LevelRow> read_level_table(tl::data::DataFile& f) { return f.rows("level", read_row); }

// The first call loads the file and later ones return the same rows, so references to them stay
// valid. If loading throws, the static stays uninitialized and the next call tries again.
const std::vector<LevelRow>& level_table() {
  static const std::vector<LevelRow> rows = load_levels();
  return rows;
}

int level_count() { return static_cast<int>(level_table().size()); }

const LevelRow& level_row(int level) {
  return tl::data::clamped_row(level_table(), level);
}

// The leading 0 shifts the rows by one. If the levels hold stars 1, 2, 0 the result is {0, 1, 2,
// 0}, and an "Unlocked" of 2 reads the second level's 2.
std::vector<int> total_stars_table() {
  // Before any win ("Unlocked" 0) the panel has nothing to show beyond the first star.
  std::vector<int> stars = {0};
  for (const LevelRow& row : level_table()) stars.push_back(row.stars);
  return stars;
}

std::vector<std::string> briefing_animal_texts() {
  std::vector<std::string> texts;
  for (const LevelRow& row : level_table()) texts.push_back(row.briefing);
  return texts;
}

// The y of a Vec2 holds world z here. For a player at (100, 50) with yaw 30, a bearing of 60
// degrees and 10 metres adds up to 90 degrees and lands at (110, 50).
tl::Vec2 bearing_point(const LevelRow& row, Bearing b) {
  float a = (row.player_yaw + b.degrees) * tl::kDeg2Rad;
  // Yaw 0 looks along +Z; positive yaw turns right (+X).
  return {row.player.x + std::sin(a) * b.metres, row.player.y + std::cos(a) * b.metres};
}
