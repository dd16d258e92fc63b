/*
 * Measures each load by flying its real bullet through a private engine and scene, then reading
 * drop and time from the ShotRecorder's path. The scene is built once and the loads are fired in
 * turn, each bullet being removed before the next. Because the bullets touch the same statics as
 * the running game, those are saved first and restored last.
 */
#include "shooting/RangeCard.h"

#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "shooting/AS_Bullet.h"
#include "shooting/Gun.h"
#include "shooting/ShotPath.h"
#include "shooting/ShotReading.h"
#include "shooting/bulletRayHit.h"
#include "shooting/follow.h"

namespace shot {

// Interpolates between rows, starting from zero drop at the muzzle. With 0.04 m at 50 and 0.16 m
// at 100, a distance of 75 gives 0.10 m. Past the last row it returns that row's drop.
float RangeCard::drop_at(float distance) const {
  float prev_d = 0, prev_drop = 0;
  for (const RangeRow& r : rows) {
    if (distance <= static_cast<float>(r.distance)) {
      float span = static_cast<float>(r.distance) - prev_d;
      float k = span > 0 ? (distance - prev_d) / span : 0;
      return prev_drop + k * (r.drop - prev_drop);
    }
    prev_d = static_cast<float>(r.distance);
    prev_drop = r.drop;
  }
  return rows.back().drop;
}

namespace {

constexpr float kStep = 0.02f;
constexpr float kLastDistance = static_cast<float>(kCardDistances.back());

// The range's bullets are real ones: as they fly and die they set the shooting statics
// the game's own shot reads. Whatever the game had in them is put back afterwards.
struct KeepShootingStatics {
  tl::Ref<AS_Bullet> bullet = AS_Bullet::instance;
  tl::Ref<Gun> gun = Gun::instance;
  bool follow = follow::followChk, detached = Gun::camDetachChk, hitted = bulletRayHit::Bullet_hitted;
  // Member initialisers run before this body, so the game's rifle is already saved when the static
  // is cleared. With it cleared, the range's recorder does not take up the game's rifle.
  KeepShootingStatics() { Gun::instance = {}; }
  ~KeepShootingStatics() {
    AS_Bullet::instance = bullet;
    Gun::instance = gun;
    follow::followChk = follow;
    Gun::camDetachChk = detached;
    bulletRayHit::Bullet_hitted = hitted;
  }
};

// Interpolates between the two samples around the range. A path that never gets that far returns
// its last sample's time, so such rows mean little unless the card is marked complete.
float time_at(const Record& r, float range) {
  BoreFrame f(r);
  float prev_s = 0, prev_t = 0;
  for (size_t i = 0; i < r.points.size(); ++i) {
    float s = f.to_path(r.points[i]).range;
    if (s >= range) {
      float k = s > prev_s ? (range - prev_s) / (s - prev_s) : 0;
      return prev_t + k * (r.times[i] - prev_t);
    }
    prev_s = s;
    prev_t = r.times[i];
  }
  return prev_t;
}

RangeCard fire(tl::Engine& e, ShotRecorder& rec, const RangeLoad& load) {
  tl::Scene& s = *e.active_scene();
  RangeCard card;
  card.name = load.name;
  tl::Object& tpl = load.bullet(s);
  tl::Object& b = s.instantiate(tpl, {0, kRangeMuzzleHeight, 0}, tl::Quat{});
  auto* flight = b.get<AS_Bullet>();
  // A template without AS_Bullet gives a card with just its name; the rows stay zero.
  if (!flight) return card;
  // The record is opened before the bullet is enabled, so the launch itself is sampled.
  rec.begin(*flight);
  flight->set_enabled(true);
  // Tracks the bullet, which may be destroyed in flight, so that the cleanup after the loop does
  // not touch a dead object.
  tl::Ref<tl::Object> alive = &b;
  // One physics step per frame; stop once the bullet is past the card's last distance.
  for (int i = 0; i < 2000; ++i) {
    // The loop's limit of 2000 frames at 0.02 s stops a bullet that neither ends nor goes far
    // enough after 40 s.
    e.frame(kStep);
    const Record& r = rec.last();
    if (r.finished || (!r.points.empty() && r.points.back().z > kLastDistance + 1)) break;
  }
  const Record& r = rec.last();
  card.muzzle_velocity = r.muzzle_velocity;
  card.drops = r.drops;
  card.complete = !r.points.empty() && BoreFrame(r).to_path(r.points.back()).range >= kLastDistance;
  for (size_t i = 0; i < kCardDistances.size(); ++i) {
    float d = static_cast<float>(kCardDistances[i]);
    card.rows[i] = {kCardDistances[i], shot::drop_at(r, d), time_at(r, d)};
  }
  if (alive) s.destroy(*alive);
  e.frame(kStep);
  return card;
}

}  // namespace

std::vector<RangeCard> measure_range_cards(const std::vector<RangeLoad>& loads) {
  // Declared before the engine, so it is destroyed after it: the game's statics come back once the
  // range has been torn down.
  KeepShootingStatics keep;
  tl::Engine e;
  e.echo_log = false;
  ShotRecorder* rec = nullptr;
  e.register_scene("FlatRange", 0, [&rec](tl::Scene& s) {
    // Level ground well below the bore and a bank past the last distance.
    tl::add_box_collider(s.create("Ground"), {40, 1, 800}, {0, -0.5f, 300});
    tl::add_box_collider(s.create("Bank"), {40, 20, 2}, {0, 0, kLastDistance + 40});
    rec = &s.create("ShotRecorder").add<ShotRecorder>();
  });
  e.open_scene("FlatRange");
  // Equal to the frame step passed to e.frame, which is what gives one physics step per frame.
  e.time().fixed_delta_time = kStep;
  e.frame(kStep);
  std::vector<RangeCard> out;
  out.reserve(loads.size());
  for (const RangeLoad& l : loads) out.push_back(fire(e, *rec, l));
  return out;
}

RangeCard measure_range_card(const RangeLoad& load) { return measure_range_cards({load}).front(); }

}  // namespace shot
