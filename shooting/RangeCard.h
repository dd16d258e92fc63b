#pragma once
// A load's range card: drop below the bore line and time of flight every 50 m out to
// 300 m, measured by firing the real bullet on a flat range with the bore level and
// reading the recorded path. Nothing on it is typed in by hand.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace shot {

inline constexpr std::array<int, 6> kCardDistances = {50, 100, 150, 200, 250, 300};

struct RangeRow {
  int distance = 0;   // m
  float drop = 0;     // m below the bore line
  float time = 0;     // s of flight
};

struct RangeCard {
  std::string name;
  float muzzle_velocity = 0;
  bool drops = false;       // the load falls under gravity at all
  bool complete = false;    // the bullet flew past the last distance
  std::array<RangeRow, kCardDistances.size()> rows{};

  // Drop at any distance up to the card's last one, between its rows.
  float drop_at(float distance) const;
};

// Builds the bullet template to be measured in the range's scene.
using BulletMaker = std::function<tl::Object&(tl::Scene&)>;

struct RangeLoad {
  std::string name;
  BulletMaker bullet;
};

// Fires each load once on one flat range and returns their cards in the same order.
std::vector<RangeCard> measure_range_cards(const std::vector<RangeLoad>& loads);
RangeCard measure_range_card(const RangeLoad& load);

// Where the range puts the muzzle: the bore runs level along +Z from here.
inline constexpr float kRangeMuzzleHeight = 1.6f;

}  // namespace shot
