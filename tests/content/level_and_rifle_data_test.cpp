// The shipped level and rifle files, and what a modder sees for a bad level or rifle.
#include <gtest/gtest.h>

#include "content/common/DataFile.h"
#include "content/tables/LevelTable.h"
#include "content/shooting/RifleTable.h"
#include "platform/core/ContentRegistry.h"
#include "platform/store/PlayerState.h"

using tl::data::DataError;
using tl::data::DataFile;

namespace {

// A level that reads; each case below breaks one line of it.
const std::string kLevel = R"([[level]]
name = "MOOSE"
briefing = " MOOSE  WITH IN "
target = "Moose"
weight_kg = 450
kills = 1
targets = 2
time_limit = 90
points = 100
stars = 0
player = [0, -60]
player_yaw = 0
target_spawns = [[-12, 80], [8, 95]]
random_animals = ["Deer"]
birds = true
birds_height = 30
cut_animal = [-5, 60]
cut_camera = [40, 9]
cut_camera_height = 1.8
)";

std::string with(const std::string& from, const std::string& to) {
  std::string s = kLevel;
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

// Returns the message of the DataError raised by either step, parsing or reading the table, and an
// empty string when both succeed. The name passed to parse() is what the messages begin with, so
// no file is opened.
std::string level_error(const std::string& text) {
  try {
    DataFile f = DataFile::parse(text, "levels.toml");
    read_level_table(f);
  } catch (const DataError& e) {
    return e.what();
  }
  return {};
}

}  // namespace

TEST(LevelData, ShippedFilesLoadAndAgreeWithWhatTheGameCounts) {
  DataFile levels = DataFile::load(tl::data::content_dir() / "levels.toml");
  DataFile rifles = DataFile::load(tl::data::content_dir() / "rifles.toml");
  // The files are read afresh and compared with the tables the game serves, then with the counts
  // kept by the registry and the stored-progress rules.
  EXPECT_EQ(read_level_table(levels).size(), level_table().size());
  EXPECT_EQ(tl::read_rifle_table(rifles).size(), tl::rifle_table().size());
  EXPECT_EQ(tl::ContentRegistry::content_sizes().levels, level_count());
  EXPECT_EQ(tl::ContentRegistry::content_sizes().rifles, tl::rifle_count());
  EXPECT_EQ(tl::player_state::level_count(), level_count()) << "the stored-progress rules count the file's levels";
  EXPECT_EQ(tl::player_state::rifle_count(), tl::rifle_count());
  // With N levels the stored value runs from 0 to N, so the table needs N + 1 entries to be
  // indexed by it.
  EXPECT_EQ(total_stars_table().size(), level_table().size() + 1) << "one per value of the stored \"Unlocked\"";
  EXPECT_EQ(tl::rifle_stats(0).price, 0);
}

TEST(LevelData, ALevelEntryReadsBackItsValues) {
  std::string text = kLevel + "second = \"Bull\"\nsecond_at = [24, 100]\n" +
                     "attackers = [{ kind = \"Wolf\", at = [10, 120], calm = true, delay = 5 }, { kind = \"GuardDog\", at = [0, 90] }]\n";
  DataFile f = DataFile::parse(text, "levels.toml");
  std::vector<LevelRow> rows = read_level_table(f);
  ASSERT_EQ(rows.size(), 1u);
  const LevelRow& r = rows[0];
  EXPECT_EQ(r.target, AnimalKind::Moose);
  EXPECT_EQ(r.second, AnimalKind::Bull);
  EXPECT_EQ(r.briefing, " MOOSE  WITH IN ") << "spaces kept as written";
  EXPECT_FLOAT_EQ(r.cut_camera_height, 1.8f);
  ASSERT_EQ(r.target_spawns.size(), 2u);
  // A spawn is written as a pair whose second number is the distance: [8, 95] reads back as 95
  // metres.
  EXPECT_FLOAT_EQ(r.target_spawns[1].metres, 95);
  ASSERT_EQ(r.attackers.size(), 2u);
  EXPECT_EQ(r.attackers[0].kind, AttackerKind::Wolf);
  EXPECT_TRUE(r.attackers[0].calm);
  EXPECT_FLOAT_EQ(r.attackers[0].delay, 5);
  EXPECT_EQ(r.attackers[1].kind, AttackerKind::GuardDog);
  // The second attacker leaves out `calm` and `delay`, so these two checks pin the defaults: not
  // calm, and no delay.
  EXPECT_FALSE(r.attackers[1].calm);
  EXPECT_FLOAT_EQ(r.attackers[1].delay, 0);

  DataFile plain = DataFile::parse(kLevel, "levels.toml");
  // AnimalKind::Count doubles as the mark for "none", so code using `second` must test for it
  // before treating it as an animal.
  EXPECT_EQ(read_level_table(plain)[0].second, AnimalKind::Count) << "no second animal when the key is absent";
}

TEST(LevelData, BadLevelEntryNamesItsLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {with("target = \"Moose\"", "target = \"Unicorn\""), "levels.toml:4: 'target' is \"Unicorn\", not one of Moose, Bull"},
      {with("targets = 2", "targets = 3"), "levels.toml:13: 'target_spawns' has 2 points for 3 targets"},
      {with("kills = 1\n", ""), "levels.toml:1: missing key 'kills'"},
      {with("time_limit = 90", "time_limit = \"90\""), "levels.toml:8: 'time_limit' must be a number, not a text"},
      {with("stars = 0", "stars = 3"), "levels.toml:10: 'stars' is 3, outside 0 to 2"},
      {with("player = [0, -60]", "player = [0]"), "levels.toml:11: 'player' has 1 numbers, wants 2"},
      {with("random_animals = [\"Deer\"]", "random_animals = [\"Dear\"]"), "levels.toml:14: 'random_animals' names \"Dear\""},
      {kLevel + "attackers = [{ kind = \"Tiger\", at = [0, 90] }]\n", "levels.toml:20: 'kind' is \"Tiger\", not one of GuardDog, Wolf, Bear"},
      {kLevel + "attackers = [{ kind = \"Bear\" }]\n", "levels.toml:20: missing key 'at'"},
      {kLevel + "time = 60\n", "levels.toml:20: unknown key 'time'"},
  };
  for (const Case& c : cases) {
    std::string got = level_error(c.text);
    // substr() clips to the length it finds, so a message that is too short, or empty because the
    // text was accepted, fails the comparison instead of throwing.
    EXPECT_EQ(got.substr(0, c.error.size()), c.error) << "got: " << got;
  }
}

TEST(RifleData, BadRifleEntryNamesItsLine) {
  const std::string rifle = R"([[rifle]]
name = "Ranger 22"
price = 0
zoom_fov = [30, 15]
fire_rate = 0.8
semi_auto = false
clip_size = 5
cooldown = 0.8
damage = 35
muzzle_velocity = 700
kick = 6
bar_damage = 30
bar_reload = 40
bar_shooting = 30
bar_magazine = 20
)";
  // The return type is spelled out because the empty braces at the end give the compiler nothing
  // to deduce it from.
  auto error = [](const std::string& text) -> std::string {
    try {
      DataFile f = DataFile::parse(text, "rifles.toml");
      tl::read_rifle_table(f);
    } catch (const DataError& e) {
      return e.what();
    }
    return {};
  };
  // The untouched entry must read without error first; otherwise the failures below could come
  // from something other than the swapped line.
  EXPECT_EQ(error(rifle), "");
  // Like with(), this changes the first match, but it has no check of its own: `from` must occur
  // in the rifle text.
  auto swap = [&](const std::string& from, const std::string& to) {
    std::string s = rifle;
    return s.replace(s.find(from), from.size(), to);
  };
  // The entry is alone in its file and therefore the first rifle, which is what makes a price of
  // 500 an error here.
  EXPECT_EQ(error(swap("price = 0", "price = 500")), "rifles.toml:3: the first rifle is free: 'price' must be 0");
  EXPECT_EQ(error(swap("zoom_fov = [30, 15]", "zoom_fov = []")), "rifles.toml:4: 'zoom_fov' has 0 numbers, wants 1 to 4");
  EXPECT_EQ(error(swap("clip_size = 5", "clip_size = 0")), "rifles.toml:7: 'clip_size' is 0, outside 1 to 1000");
  // An integer 0 is not taken as false; the key accepts only the two boolean words.
  EXPECT_EQ(error(swap("semi_auto = false", "semi_auto = 0")), "rifles.toml:6: 'semi_auto' must be true or false, not an integer");
}
