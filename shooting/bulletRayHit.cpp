#include "shooting/bulletRayHit.h"

#include <algorithm>

#include "platform/Physics.h"
#include "platform/shooting/HitReceiver.h"
#include "shooting/CollectedHits.h"
#include "shooting/Gun.h"
#include "shooting/ZoneRewards.h"
#include "shooting/bulletDetector.h"
#include "shooting/follow.h"

namespace {

enum class Ahead { Nothing, Target, Obstacle };

Ahead look_ahead(tl::Object& bullet, float length) {
  auto hit = tl::physics::raycast(*bullet.scene(), bullet.position(), bullet.forward(), length);
  if (!hit) return Ahead::Nothing;
  return hit->collider->object().get<tl::HitReceiver>() ? Ahead::Target : Ahead::Obstacle;
}

void lose_follow(bool detach_camera) {
  if (detach_camera) Gun::camDetachChk = true;
  follow::followChk = false;
}

}  // namespace

void bulletRayHit::on_first_frame() { Gun::camDetachChk = false; }

void bulletRayHit::on_physics_step() {
  if (!follow::followChk) return;
  if (!firstDetecte) {
    FirstDetected();
    if (!follow::followChk) return;
  }
  if (firstDetecte) {
    RunningDetected();
    if (!follow::followChk) return;
  }
  if (runningDetect) HittingDetect();
}

void bulletRayHit::FirstDetected() {
  switch (look_ahead(object(), 2000)) {
    case Ahead::Target: firstDetecte = true; break;
    case Ahead::Obstacle: lose_follow(false); break;
    case Ahead::Nothing: break;
  }
}

void bulletRayHit::RunningDetected() {
  switch (look_ahead(object(), 30)) {
    case Ahead::Target: runningDetect = true; break;
    case Ahead::Obstacle: lose_follow(true); break;
    case Ahead::Nothing: break;
  }
}

// How far ahead the impact test looks: 1 m, or the stretch the bullet covers in one
// physics step when that is longer. At full speed a bullet moves some 15 m per step and
// would never be found within 1 m of the zone it is about to strike; the strike itself
// moves it onto the zone's surface, where a ray no longer meets that zone.
float bulletRayHit::impact_reach() const {
  float step = engine().time().fixed_delta_time;
  const auto* rb = get<tl::Rigidbody>();
  float travel = rb ? rb->velocity().length() * step : 0;
  return std::max(1.0f, travel);
}

void bulletRayHit::HittingDetect() {
  tl::Object& o = object();
  if (tl::physics::raycast(scene(), o.position(), o.forward(), impact_reach())) {
    auto hits = collect_hits(scene(), o.position(), o.forward(), 2000);
    if (!hits.empty()) {
      const ShotZone* zone = find_shot_zone(hits.back().collider->object().tag);
      if (zone && !Bullet_hitted) {
        pay_zone_reward(engine(), *zone);
        Bullet_hitted = true;
      }
    }
  }
  switch (look_ahead(o, 10)) {
    case Ahead::Target:
      if (bulletDetector* d = bulletDetector::instance.get())
        if (d->time) d->time->DoSlowotion(0.015f, 400);
      break;
    case Ahead::Obstacle: lose_follow(true); break;
    case Ahead::Nothing: break;
  }
}

TL_DESCRIBE(bulletRayHit) {
  t.field("firstDetecte", &bulletRayHit::firstDetecte)
      .field("runningDetect", &bulletRayHit::runningDetect)
      .static_field("Bullet_hitted", &bulletRayHit::Bullet_hitted);
}
