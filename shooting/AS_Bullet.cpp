/*
 * Carries a bullet from launch to impact with ray sweeps. on_created records the starting point
 * and picks the camera preset; on_first_frame sweeps the stretch ahead, looks for distant targets
 * if that misses, and sets the velocity. Physics steps then sweep back along the flight, using a
 * length measured in on_frame. hittedList, hitcount and destroyed outlast a single sweep, so a
 * collider is struck once and the hit limit covers the whole flight.
 */
#include "shooting/AS_Bullet.h"

#include <algorithm>
#include <string>

#include "effects/ImpactEffects.h"
#include "platform/core/Animation.h"
#include "platform/core/Render.h"
#include "platform/shooting/ActionCamera.h"
#include "platform/shooting/HitReceiver.h"
#include "shooting/Gun.h"
#include "shooting/follow.h"

using tl::Vec3;

namespace {
constexpr uint32_t kSweepMask = static_cast<uint32_t>(AS_Bullet::ignoreWalkThru);

std::string vec_text(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
}  // namespace

void AS_Bullet::on_created() {
  instance = this;
  // Origin for RayShoot's distances and forward test, and the start of its first sweep. pointShoot
  // is read later, in on_first_frame, and is what receivers get as the shot's origin.
  initialPosition = object().position();
  if (auto* cam = scene().find_first<tl::ActionCamera>()) {
    actionPreset = cam->choose_preset();
    if (actionPreset) actionPreset->Shoot(object());
  }
}

void AS_Bullet::on_first_frame() {
  tl::Object& o = object();
  initialVelocity = o.forward() * MuzzleVelocity;
  initialDirection = o.forward();
  pointShoot = latestPosition = o.position();
  tl::Rigidbody* rb = get<tl::Rigidbody>();
  if (rb) {
    rb->mass = 1;
    // PredictionTrajectory models gravity without drag, so the body must fly without it too.
    rb->drag = 0;
    rb->angular_drag = 0;
  }
  hited = firsthited = destroyed = false;
  Trailrendere();
  invoke("FrontTrails", 0.001f);
  // Searches for a distant target only when nothing close was struck. A bullet under gravity is
  // followed along its arc, any other along a straight ray.
  if (!RayShoot(true)) {
    if (rb && rb->use_gravity) PredictionTrajectory();
    else FirstDetectTarget();
  }
  scene().destroy(o, static_cast<float>(LifeTime));
  if (rb) {
    rb->set_velocity(initialVelocity);
    if (initialVelocity.sqr_length() > 0) o.set_forward(initialVelocity);
  }
}

void AS_Bullet::Trailrendere() {
  if (auto* trail = get<tl::TrailRenderer>()) trail->set_enabled(true);
}

void AS_Bullet::FrontTrails() {
  if (Swirls) Swirls->set_active(true);
  if (trails) trails->set_active(true);
}

void AS_Bullet::on_physics_step() {
  if (auto* rb = get<tl::Rigidbody>()) {
    Vec3 v = rb->velocity();
    // Turned before the calls below because RunningDetectTarget looks along forward(). Near-zero
    // velocity gives no usable direction, so the old facing stays.
    if (v.sqr_length() > 1e-8f) object().set_forward(v);
  }
  if (!destroyed) RayShoot(false);
  if (!hited) RunningDetectTarget();
  // on_frame measures the distance flown from this point, which sets the length of a later sweep.
  latestPosition = object().position();
}

void AS_Bullet::on_frame() {
  CheckTimer();
  float d = tl::distance(latestPosition, object().position());
  // 0.2 stands in when the bullet has not moved since the last physics step; RayShoot raises any
  // length below 2 to 2.
  runningmMagnitude = d == 0 ? 0.2f : d;
}

void AS_Bullet::CheckTimer() {
  timecalculator += engine().time().delta_time;
  // The timer is not reset, so from 0.05 seconds on the speed is set again every frame.
  if (timecalculator >= 0.05f && animatedcamera)
    if (auto* anim = animatedcamera->get<tl::Animator>()) anim->speed = 2;
}

// True means the tag is not listed and may be struck, the reverse of tagDestroyerCheck, where true
// means listed.
bool AS_Bullet::tagCheck(const std::string& tag) const {
  return std::find(IgnoreTag.begin(), IgnoreTag.end(), tag) == IgnoreTag.end();
}

bool AS_Bullet::tagDestroyerCheck(const std::string& tag) const {
  return std::find(DestroyerTag.begin(), DestroyerTag.end(), tag) != DestroyerTag.end();
}

// Also records the collider, so it answers true once for each. RayShoot calls it last in its test,
// which keeps ignored colliders out of the list.
bool AS_Bullet::hitedCheck(tl::Collider* collider) {
  for (auto& c : hittedList)
    if (c.get() == collider) return false;
  hittedList.emplace_back(collider);
  return true;
}

// Returns whether this sweep struck anything. The first sweep runs forward from the creation
// point; later ones end at the bullet and cover the ground behind it.
bool AS_Bullet::RayShoot(bool first) {
  tl::Object& o = object();
  Vec3 d;
  float len;
  Vec3 start;
  if (first) {
    d = initialDirection;
    len = std::max(FirstRaylength, 2.0f);
    start = initialPosition;
  } else {
    auto* rb = get<tl::Rigidbody>();
    d = (rb ? rb->velocity() : o.forward()).normalized();
    if (d.sqr_length() == 0) d = o.forward();
    len = std::max(runningmMagnitude, 2.0f);
    // With length 15 and the bullet at z = 100 flying along +z, the sweep runs from 85 to 100.
    start = o.position() - d * len;
  }
  if (lineRenderer) {
    tl::Object& line = scene().instantiate(*lineRenderer, start, tl::Quat{});
    if (auto* lr = line.get<tl::LineRenderer>()) lr->positions = {start, start + d * len};
    line.name = "laser " + std::to_string(len) + " direction " + vec_text(d);
    scene().destroy(line, 10);
    log("Shoot with size " + std::to_string(len));
  }

  std::vector<tl::RaycastHit> hits = tl::physics::raycast_all(scene(), start, d, len, kSweepMask);
  std::vector<casthit> candidates;
  for (size_t i = 0; i < hits.size(); ++i) {
    const tl::RaycastHit& h = hits[i];
    if (!h.collider) continue;
    const std::string& tag = h.collider->object().tag;
    // Sweeps reach back at least 2 units and so can start behind the launch point. Only hits
    // within 60 degrees of the launch direction, seen from that point, pass (cos 60 = 0.5).
    if (tl::dot((h.point - initialPosition).normalized(), initialDirection) <= 0.5f) continue;
    if (!tagCheck(tag) || tag == o.tag || !hitedCheck(h.collider)) continue;
    candidates.push_back({static_cast<int>(i), tl::distance(initialPosition, h.point), h.collider->object().name});
    scene().destroy(o);
  }
  // The loop below spends the hit limit in this order, so sorting decides which colliders still
  // count when it runs out. Ties keep the raycast's order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const casthit& a, const casthit& b) { return a.distance < b.distance; });

  int processed = 0;
  for (const casthit& c : candidates) {
    if (hitcount >= HitCountMax) break;
    const tl::RaycastHit& hit = hits[static_cast<size_t>(c.index)];
    tl::Object& struck = hit.collider->object();
    ++processed;
    if (strike_listener) strike_listener(*this, hit);
    if (first) firsthited = true;
    else hited = true;
    if (tl::Rigidbody* body = hit.rigidbody()) body->add_force(d * static_cast<float>(HitForce));
    tl::Object* effect = nullptr;
    // One source supplies the effect: the receiver's, else the surface's, else the bullet's own. A
    // receiver without a ParticleHit shows none, as the later branches are not tried.
    if (auto* receiver = struck.get<tl::HitReceiver>()) {
      if (receiver->ParticleHit) effect = &scene().instantiate(*receiver->ParticleHit, hit.point, struck.rotation());
      // A strike in the first sweep has already set firsthited, so the preset hears of hits only
      // from bullets whose first sweep struck nothing.
      if (actionPreset && !firsthited) actionPreset->TargetHited(*this, *receiver, hit.point);
      // Moved before OnHit, so a receiver that reads shot_object() finds the bullet at the point
      // of impact.
      o.set_position(hit.point);
      receiver->OnHit(hit, *this);
      // Damage starts at the struck object and goes up its parents; the hit message below starts
      // at the bullet.
      struck.send_message_upwards(DamageMethodName, tl::Value(static_cast<float>(Damage)));
      o.send_message_upwards(DoHitMethodName);
    } else if (tl::Object* made_of = surface_impact_for(struck, hit.point)) {
      // Scenery that says what it is made of throws up its own: snow, grit, chips, spray.
      effect = &scene().instantiate(*made_of, hit.point, struck.rotation());
    } else if (ParticleHit) {
      effect = &scene().instantiate(*ParticleHit, hit.point, struck.rotation());
    }
    if (effect) {
      effect->set_forward(hit.normal);
      if (ParticleSticky) effect->set_parent(&struck);
      scene().destroy(*effect, 7);
    }
    hitcount += 1;
    // Does not end the loop: the remaining candidates of this sweep are still struck, up to
    // HitCountMax. The flag stops the sweeps of later physics steps.
    if (DestroyWhenHit || hitcount >= HitCountMax || tagDestroyerCheck(struck.tag)) destroyed = true;
  }
  if (destroyed) {
    if (actionPreset) actionPreset->OnBulletDestroy();
    scene().destroy(o, 3);
  }
  return processed > 0;
}

tl::HitReceiver* AS_Bullet::detectable(const tl::RaycastHit& h) const {
  if (!h.collider) return nullptr;
  const std::string& tag = h.collider->object().tag;
  if (!tagCheck(tag) || tag == object().tag) return nullptr;
  return h.collider->object().get<tl::HitReceiver>();
}

// Reports each receiver on the line, where RunningDetectTarget stops at the first it finds.
void AS_Bullet::FirstDetectTarget() {
  tl::Object& o = object();
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), o.position(), o.forward(), DetectorLength)) {
    tl::HitReceiver* r = detectable(h);
    if (r && actionPreset && !firsthited) actionPreset->FirstDetected(*this, *r, h.point);
  }
}

void AS_Bullet::RunningDetectTarget() {
  if (targetdetected) return;
  tl::Object& o = object();
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), o.position(), o.forward(), RunningRaylength)) {
    tl::HitReceiver* r = detectable(h);
    if (!r) continue;
    if (actionPreset && !firsthited) actionPreset->TargetDetected(*this, *r, h.point);
    // Set even without a preset, so the search ends for good after one find.
    targetdetected = true;
    break;
  }
}

void AS_Bullet::PredictionTrajectory() {
  Vec3 g = tl::physics::gravity(scene());
  int n = static_cast<int>(DetectorLength);
  float speed = initialVelocity.length();
  if (speed <= 0) return;
  // Makes a step about one unit long at launch speed, matching RayPrediction's ray of length 1: at
  // 790 a step lasts about 0.00127 seconds. DetectorLength is thus the number of steps as well as
  // roughly the distance. The check above keeps a zero speed from dividing.
  float dt = 1 / speed;
  Vec3 p = initialPosition;
  Vec3 v = initialVelocity;
  for (int i = 1; i <= n; ++i) {
    // The half-square term makes the step exact for constant gravity; the position must be
    // advanced before v changes.
    Vec3 next = p + v * dt + g * (0.5f * dt * dt);
    v = v + g * dt;
    if (RayPrediction(p, next)) break;
    p = next;
  }
}

bool AS_Bullet::RayPrediction(Vec3 lastpos, Vec3 currentpos) {
  Vec3 dir = (currentpos - lastpos).normalized();
  if (dir.sqr_length() == 0) return false;
  for (const tl::RaycastHit& h : tl::physics::raycast_all(scene(), lastpos, dir, 1)) {
    if (!h.collider) continue;
    if (auto* r = h.collider->object().get<tl::HitReceiver>()) {
      if (actionPreset && !firsthited) actionPreset->FirstDetected(*this, *r, h.point);
      // True even without a preset, so the walk along the arc stops at the first receiver.
      return true;
    }
  }
  return false;
}

void AS_Bullet::on_destroyed() {
  if (Gun* gun = Gun::instance.get()) {
    if (gun->followCam) gun->followCam->object().set_parent(nullptr);
    gun->CamReset();
  }
  // Cleared outside the block above, so it happens even when there is no gun.
  follow::followChk = false;
}

TL_DESCRIBE(AS_Bullet) {
  t.field("timecalculator", &AS_Bullet::timecalculator)
      .field("ParticleSticky", &AS_Bullet::ParticleSticky)
      .field("Damage", &AS_Bullet::Damage)
      .field("DamageMethodName", &AS_Bullet::DamageMethodName)
      .field("DoHitMethodName", &AS_Bullet::DoHitMethodName)
      .field("MuzzleVelocity", &AS_Bullet::MuzzleVelocity)
      .field("LifeTime", &AS_Bullet::LifeTime)
      .field("HitForce", &AS_Bullet::HitForce)
      .field("HitCountMax", &AS_Bullet::HitCountMax)
      .field("DestroyWhenHit", &AS_Bullet::DestroyWhenHit)
      .field("RunningRaylength", &AS_Bullet::RunningRaylength)
      .field("FirstRaylength", &AS_Bullet::FirstRaylength)
      .field("DetectorLength", &AS_Bullet::DetectorLength)
      .field("hited", &AS_Bullet::hited)
      .field("firsthited", &AS_Bullet::firsthited)
      .field("destroyed", &AS_Bullet::destroyed)
      .field("pointShoot", &AS_Bullet::pointShoot)
      .field("initialPosition", &AS_Bullet::initialPosition)
      .field("runningmMagnitude", &AS_Bullet::runningmMagnitude)
      .field("hitcount", &AS_Bullet::hitcount)
      .field("targetdetected", &AS_Bullet::targetdetected)
      .op("Trailrendere", &AS_Bullet::Trailrendere)
      .op("FrontTrails", &AS_Bullet::FrontTrails);
}
