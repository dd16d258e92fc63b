/*
 * Holds the fixed data of the levels, one row per level, and turns a row's bearings into points on
 * the ground. Animals are stored as an angle and a distance from the player's spawn and facing, so
 * moving or turning the player in a row carries its animals along. The terrain reads the same rows
 * for its corridors and its prop-free zones, so changing a player position or a bearing also
 * reshapes the land and shifts where trees and rocks may stand. Callers go through level_row for
 * one level or level_table for all of them.
 */
#include "content/gameplay/LevelTable.h"

#include <algorithm>
#include <cmath>

namespace {
using K = AnimalKind;
// Marks a row without a second animal. Its second_at of {0, 0} is then only a filler, so test
// second against K::Count before using it, as the terrain and the level groups do.
constexpr K kNo = K::Count;

// Targets stand 70-150 m out, inside the view. Animals that charge (bear, wolf, hyena,
// cheetah, tyrannosaurus) start farther out, so the player can shoot first.
// clang-format off
const std::vector<LevelRow> kLevels = {
  // target            name              kg     kill cnt time  pts   second       second_at    player        yaw   target spawns                                                      random animals            birds  cut animal   cut camera   camH  birdsH
  {K::Moose,         "MOOSE",           450,   1, 1,  90,  100, kNo,         {0, 0},      {0, -60},      0,  {{-12, 80}, {8, 95}, {20, 75}},                                  {K::Deer},                true,  {-5, 60},  {40, 9},   1.8f, 30},
  {K::Bull,          "BULL",            900,   1, 1,  90,  150, kNo,         {0, 0},      {60, -40},    -20, {{-10, 85}, {6, 100}, {18, 90}},                                 {K::Gazelle},             false, {0, 60},   {35, 9},   1.6f, 30},
  {K::Deer,          "DEER",            120,   2, 2, 120,  200, kNo,         {0, 0},      {-40, -80},    15, {{-18, 75}, {-5, 90}, {10, 80}, {22, 105}},                      {K::Rabbit},              true,  {0, 55},   {45, 6},   1.2f, 25},
  {K::Crocodile,     "CROCODILE",       400,   1, 1,  90,  250, kNo,         {0, 0},      {-120, -10},    0, {{-10, 72}, {6, 74}, {16, 70}},                                  {},                       true,  {0, 70},   {30, 7},   1.0f, 25},
  {K::Brontosaurus,  "BRONTOSAURUS",  15000,   1, 1, 120,  300, kNo,         {0, 0},      {80, 40},      10, {{-8, 120}, {10, 130}},                                          {K::Deer},                false, {0, 120},  {40, 30},  6.0f, 45},
  {K::Cheetah,       "CHEETAH",          54,   2, 2, 120,  350, kNo,         {0, 0},      {20, -120},     0, {{-20, 110}, {-6, 125}, {8, 115}, {20, 130}},                    {K::Gazelle},             false, {0, 90},   {50, 5},   1.0f, 25},
  {K::Gazelle,       "GAZELLE",          25,   3, 3, 150,  400, kNo,         {0, 0},      {-60, 30},     20, {{-20, 70}, {-8, 85}, {4, 78}, {14, 92}, {24, 72}},              {},                       true,  {0, 60},   {40, 5},   1.0f, 25},
  {K::Bear,          "BEAR",            300,   1, 1,  90,  450, kNo,         {0, 0},      {100, -100},   30, {{-10, 120}, {6, 135}, {16, 125}},                               {K::Deer},                false, {0, 90},   {35, 7},   1.4f, 30},
  {K::Gastornis,     "GASTORNIS",       175,   2, 2, 120,  500, kNo,         {0, 0},      {-90, -110},   20, {{-16, 80}, {-4, 92}, {8, 85}, {18, 100}},                       {},                       true,  {0, 60},   {45, 6},   1.5f, 25},
  {K::Hippopotamus,  "HIPPOPOTAMUS",   1500,   1, 1, 120,  550, kNo,         {0, 0},      {20, 120},    -90, {{-8, 80}, {2, 82}, {12, 78}},                                   {K::Crocodile},           false, {0, 65},   {35, 9},   1.6f, 30},
  {K::Wolf,          "WOLF",             45,   3, 3, 150,  600, kNo,         {0, 0},      {140, 20},    -60, {{-22, 120}, {-10, 135}, {2, 125}, {12, 140}, {22, 130}},        {K::Deer},                false, {0, 100},  {40, 5},   1.0f, 25},
  {K::Tyrannosaurus, "TYRANNOSAURUS",  8000,   1, 1, 120,  650, kNo,         {0, 0},      {0, 120},     180, {{-6, 150}, {8, 160}},                                           {},                       true,  {0, 130},  {35, 20},  4.0f, 40},
  {K::Elephant,      "ELEPHANT",       5400,   2, 2, 150,  700, kNo,         {0, 0},      {-150, 60},    60, {{-5, 115}, {4, 125}, {14, 115}},                              {K::Gazelle},             false, {0, 100},  {40, 16},  3.0f, 35},
  {K::Parasaur,      "PARASAUR",       2500,   2, 2, 150,  750, kNo,         {0, 0},      {60, 150},    150, {{-14, 105}, {0, 120}, {14, 110}},                               {},                       true,  {0, 90},   {40, 14},  3.0f, 35},
  {K::Elephant,      "ELEPHANT & DINOSAUR", 5400, 2, 2, 180, 800, K::Stegosaurus, {-22, 130}, {-130, -140}, 45, {{-8, 115}, {6, 125}, {18, 110}},                        {K::Deer},                false, {0, 100},  {40, 16},  3.0f, 35},
  {K::Moose,         "MOOSE & BULL",    450,   2, 2, 150,  850, K::Bull,     {24, 100},   {150, 130},  -135, {{-16, 90}, {-4, 105}, {8, 95}},                                {},                       true,  {0, 80},   {40, 9},   1.8f, 30},
  {K::Stegosaurus,   "DINOSAUR",       3000,   2, 2, 150,  900, kNo,         {0, 0},      {-20, -150},    5, {{-14, 120}, {0, 135}, {14, 125}},                               {K::Deer},                false, {0, 110},  {40, 14},  3.0f, 35},
  {K::Hyena,         "HYENA & WOLF",     60,   3, 3, 180,  950, K::Wolf,     {-24, 140},  {170, -60},   -80, {{-16, 125}, {-4, 140}, {8, 130}, {20, 145}},                   {K::Gazelle},             false, {0, 110},  {45, 5},   1.0f, 25},
  {K::Bear,          "BEAR & DEER",     300,   3, 3, 180, 1000, K::Deer,     {-20, 100},  {-140, 140},  135, {{-12, 125}, {0, 140}, {12, 130}, {22, 145}},                   {},                       true,  {0, 100},  {35, 7},   1.4f, 30},
  {K::Brontosaurus,  "BRONTOSAURUS & TYRANNOSAURUS", 15000, 2, 2, 240, 1200, K::Tyrannosaurus, {18, 170}, {0, -170}, 0, {{-12, 140}, {4, 155}},                          {K::Deer},                false, {0, 130},  {40, 30},  6.0f, 45},
};
// clang-format on

// One star up to level 7's unlock, two up to 14's, three after.
constexpr std::array<int, 21> kStars = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};
}  // namespace

// A row's position is its level number, so inserting or reordering rows renumbers the levels and
// shifts them against the star table. Each row lists at least as many target spawns as its target
// count. The vector is filled during static initialisation, so a static initialiser in another
// source file can't count on finding it ready.
const std::vector<LevelRow>& level_table() { return kLevels; }

// Out-of-range levels are clamped without notice: -1 gives row 0, and anything from kLevelCount up
// gives row kLevelCount - 1. The clamp works on the int, since a negative level cast to size_t
// first would become a huge index. A caller that must tell a real level from a clamped one has to
// check the range itself, as add_target_templates does. kLevelCount must not exceed the number of
// rows.
const LevelRow& level_row(int level) { return kLevels[static_cast<size_t>(std::clamp(level, 0, kLevelCount - 1))]; }

// Entries 0 to 6 hold 0, 7 to 13 hold 1 and 14 to 20 hold 2. There are 21 entries against 20 rows,
// so the two tables don't share a length.
const std::array<int, 21>& total_stars_table() { return kStars; }

// The result is a flat point whose y is world z; the height comes from terrain::on_ground. Nothing
// here keeps the point on the map, so a long bearing from a spawn near the edge can leave it.
tl::Vec2 bearing_point(const LevelRow& row, Bearing b) {
  // The bearing adds to the player's yaw. In the first row the player stands at {0, -60} with yaw
  // 0, so {-12, 80} lands near {-16.6, 18.3}; with yaw 180 at {0, 120}, {0, 130} lands at about
  // {0, -10}.
  float a = (row.player_yaw + b.degrees) * tl::kDeg2Rad;
  // Yaw 0 looks along +Z; positive yaw turns right (+X).
  return {row.player.x + std::sin(a) * b.metres, row.player.y + std::cos(a) * b.metres};
}
