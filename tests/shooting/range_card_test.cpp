// Range cards against the simulation: each figure is worked out again here by flying the
// same bullet template level over flat ground and reading its position after every
// physics step, without the shot record the cards are read from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/tables/RifleRangeCards.h"
#include "content/shooting/RifleTable.h"
#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "shooting/follow.h"

namespace {

struct Sample {
  float z, y, t;
};

// The bullet's flight, one sample per physics step.
std::vector<Sample> fly(const shot::RangeLoad& load) {
  tl::Engine e;
  e.echo_log = false;
  std::vector<Sample> out;
  e.register_scene("Flat", 0, [&](tl::Scene& s) {
    tl::add_box_collider(s.create("Ground"), {40, 1, 800}, {0, -0.5f, 300});
    tl::Object& b = s.instantiate(load.bullet(s), {0, shot::kRangeMuzzleHeight, 0}, tl::Quat{});
    b.get<AS_Bullet>()->set_enabled(true);
  });
  e.open_scene("Flat");
  e.time().fixed_delta_time = 0.02f;
  AS_Bullet* flight = e.active_scene()->find_first<AS_Bullet>();
  // A frame starts the flight and then takes its first physics step.
  while (flight && flight->initialVelocity.sqr_length() == 0) e.frame(0.02f);
  if (!flight) return out;
  out.push_back({flight->pointShoot.z, flight->pointShoot.y, 0});
  float t = 0.02f;
  for (int i = 0; i < 100 && flight && flight->alive(); ++i) {
    tl::Vec3 p = flight->object().position();
    out.push_back({p.z, p.y, t});
    if (p.z > 320) break;
    e.frame(0.02f);
    t += 0.02f;
  }
  return out;
}

Sample at(const std::vector<Sample>& path, float z) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i].z >= z) {
      float k = (z - path[i - 1].z) / (path[i].z - path[i - 1].z);
      return {z, path[i - 1].y + k * (path[i].y - path[i - 1].y), path[i - 1].t + k * (path[i].t - path[i - 1].t)};
    }
  return path.back();
}

TEST(RangeCard, EveryFigureReproducesFromTheSimulation) {
  struct Case {
    int rifle;
    bool falling;
  };
  const Case cases[] = {{0, true}, {4, true}, {9, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rifle);
    shot::RangeCard card = rifle_range_card(c.rifle, c.falling);
    std::vector<Sample> path = fly(rifle_load(c.rifle, c.falling));
    ASSERT_GT(path.size(), 10u);
    EXPECT_TRUE(card.complete);
    EXPECT_EQ(card.drops, c.falling);
    EXPECT_FLOAT_EQ(card.muzzle_velocity, tl::rifle_stats(c.rifle).muzzle_velocity);
    for (const shot::RangeRow& row : card.rows) {
      Sample s = at(path, static_cast<float>(row.distance));
      EXPECT_NEAR(row.drop, shot::kRangeMuzzleHeight - s.y, 0.001f) << row.distance << " m";
      EXPECT_NEAR(row.time, s.t, 0.001f) << row.distance << " m";
    }
    if (c.falling) {
      // Gravity over the flight: about g t^2 / 2 (the physics steps add a little).
      float t = card.rows.back().time;
      EXPECT_NEAR(card.rows.back().drop, 0.5f * 9.81f * t * t, 0.1f);
      EXPECT_LT(card.rows.front().drop, card.rows.back().drop);
    } else {
      EXPECT_NEAR(card.rows.back().drop, 0, 0.001f);
    }
  }
}

TEST(RangeCard, MeasuringLeavesTheGamesShotStateAlone) {
  follow::followChk = true;
  Gun::camDetachChk = true;
  rifle_range_card(1);
  EXPECT_TRUE(follow::followChk);
  EXPECT_TRUE(Gun::camDetachChk);
  follow::followChk = Gun::camDetachChk = false;
}

TEST(RangeCard, DropBetweenRowsFollowsTheRows) {
  shot::RangeCard card = rifle_range_card(3);
  EXPECT_FLOAT_EQ(card.drop_at(100), card.rows[1].drop);
  float mid = card.drop_at(125);
  EXPECT_GT(mid, card.rows[1].drop);
  EXPECT_LT(mid, card.rows[2].drop);
  EXPECT_FLOAT_EQ(card.drop_at(25), card.rows[0].drop / 2);
}

}  // namespace
