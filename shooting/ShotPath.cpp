/*
 * Records the flight of one bullet at a time: where it started, the points it passed, what it
 * struck and where the target's zones were. A new bullet on the rifle, or a direct call to begin,
 * opens a record; physics steps add samples; strikes arrive through AS_Bullet's listener; and
 * finish trims the path once the bullet is gone. Distances are measured along the bore from the
 * muzzle, so record_.muzzle and record_.bore must be set before any of them is taken. Sway steps
 * are gathered each frame to work out the aim without them.
 */
#include "shooting/ShotPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/shooting/HitReceiver.h"
#include "shooting/AS_Bullet.h"
#include "shooting/FPSController.h"
#include "shooting/Gun.h"

using tl::Quat;
using tl::Vec3;

namespace shot {

// Clips the segment against the box's three pairs of faces and returns the distance from a to the
// entry point, or -1 for a miss. For a box of half size 0.5 at the origin and a segment from z =
// -2 to z = 2, t0 is 0.375 and the result 1.5. A start inside the box gives 0.
float ZoneBox::segment_entry(Vec3 a, Vec3 b) const {
  Quat inv = rotation.inverse();
  Vec3 la = inv * (a - centre), lb = inv * (b - centre);
  Vec3 d = lb - la;
  float t0 = 0, t1 = 1;
  const float o[3] = {la.x, la.y, la.z}, dd[3] = {d.x, d.y, d.z}, h[3] = {half.x, half.y, half.z};
  for (int i = 0; i < 3; ++i) {
    // Nearly parallel to these faces, the division below would blow up; the segment misses if it
    // starts outside them and is otherwise unlimited on this axis.
    if (std::fabs(dd[i]) < 1e-9f) {
      if (o[i] < -h[i] || o[i] > h[i]) return -1;
      continue;
    }
    float ta = (-h[i] - o[i]) / dd[i], tb = (h[i] - o[i]) / dd[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return -1;
  }
  return t0 * d.length();
}

std::vector<ZoneBox> zone_boxes(tl::Object& root) {
  std::vector<ZoneBox> out;
  for (tl::HitReceiver* r : root.get_all_in_children<tl::HitReceiver>()) {
    tl::Object& o = r->object();
    auto* c = o.get<tl::Collider>();
    if (!c || !c->enabled()) continue;
    ZoneBox z;
    z.tag = o.tag;
    if (c->shape == tl::ColliderShape::Box) {
      // Absolute scale keeps the half sizes positive for mirrored objects, as a negative half
      // would make the parallel test reject everything.
      Vec3 s = o.lossy_scale();
      z.centre = o.transform_point(c->center);
      z.rotation = o.rotation();
      z.half = Vec3{c->size.x * std::fabs(s.x), c->size.y * std::fabs(s.y), c->size.z * std::fabs(s.z)} * 0.5f;
    } else {
      // Other shapes are replaced by their world bounds, which are axis-aligned, so the rotation
      // is left at its default.
      tl::Bounds b = c->bounds();
      z.centre = b.center;
      z.half = b.extents;
    }
    out.push_back(std::move(z));
  }
  return out;
}

}  // namespace shot

namespace {

void forward_strike(AS_Bullet& flight, const tl::RaycastHit& hit) {
  if (auto* rec = flight.scene().find_first<ShotRecorder>()) rec->strike(flight, hit);
}

// Signed distance along the bore: negative behind the muzzle.
float along(const shot::Record& r, Vec3 p) { return tl::dot(p - r.muzzle, r.bore); }

}  // namespace

void ShotRecorder::on_created() { AS_Bullet::strike_listener = &forward_strike; }

// Runs from both the frame and the physics step, and whichever sees a new bullet first opens the
// record. The remembered bullet makes further calls do nothing.
void ShotRecorder::watch_rifle() {
  Gun* gun = Gun::instance.get();
  if (!gun || &gun->scene() != &scene() || !gun->bullet || gun->bullet.get() == watched_bullet_.get()) return;
  watched_bullet_ = gun->bullet;
  if (auto* flight = gun->bullet->get<AS_Bullet>()) begin(*flight);
}

void ShotRecorder::begin(AS_Bullet& flight) {
  // Taken before the record is reset, so shot numbers keep rising across records.
  int serial = record_.serial + 1;
  record_ = shot::Record{};
  record_.serial = serial;
  record_.points.reserve(512);
  record_.times.reserve(512);
  flight_ = &flight;
  elapsed_ = 0;
  target_snapped_ = false;
  target_root_ = {};
  tl::Object& b = flight.object();
  // Provisional values, needed at once by pick_target; the first sample replaces them with the
  // actual launch point and direction.
  record_.muzzle = b.position();
  record_.bore = b.forward();
  record_.aim = record_.bore;
  if (Gun* gun = Gun::instance.get(); gun && &gun->scene() == &scene() && gun->NormalCamera)
    record_.aim = gun->NormalCamera->object().forward();
  record_.aim_without_sway = sway_free_aim(record_.aim);
  if (auto* rb = b.get<tl::Rigidbody>()) record_.drops = rb->use_gravity;
  pick_target(flight.scene());
}

// The animal whose zones lie closest to the line of fire, if any lies near it.
void ShotRecorder::pick_target(tl::Scene& s) {
  float best = std::numeric_limits<float>::infinity();
  for (tl::HitReceiver* r : s.find_all<tl::HitReceiver>()) {
    auto* c = r->object().get<tl::Collider>();
    if (!c) continue;
    Vec3 centre = c->bounds().center;
    float range = along(record_, centre);
    if (range <= 0) continue;
    float miss = tl::distance(centre, record_.muzzle + record_.bore * range);
    // The allowed miss grows with range: 1.5 m at the muzzle and 2.5 m at 100 m. Among zones
    // within it, the one nearest the line wins, not the nearest animal.
    if (miss > 1.5f + 0.01f * range || miss >= best) continue;
    best = miss;
    tl::Object& root = r->root_object();
    target_root_ = &root;
    record_.has_target = true;
    record_.target.name = root.name;
    record_.target.at_shot = root.position();
    record_.target.range = range;
  }
}

void ShotRecorder::snapshot_target() {
  // Taken once per shot, so the zones stay as they were at the crossing even if the animal moves
  // or falls later.
  if (target_snapped_ || !record_.has_target) return;
  target_snapped_ = true;
  if (!target_root_) return;
  record_.target.at_crossing = target_root_->position();
  record_.target.zones = shot::zone_boxes(*target_root_);
}

// Sums the sway of the recent window and turns the aim back by it. The aim is returned unchanged
// when there is no controller in this scene or no sway to remove.
Vec3 ShotRecorder::sway_free_aim(Vec3 aim) const {
  FPSController* fps = FPSController::instance.get();
  if (!fps || &fps->scene() != &scene() || sway_.empty()) return aim;
  double now = engine().time().time;
  float yaw = 0, pitch = 0;
  for (const SwayStep& s : sway_)
    if (s.time > now - kSwayWindow) {
      yaw += s.yaw;
      pitch += s.pitch;
    }
  if (yaw == 0 && pitch == 0) return aim;
  tl::Object& look = fps->look_object();
  Quat parent = look.parent() ? look.parent()->rotation() : Quat{};
  // Builds the look rotation from yaw and pitch. The recoil term stunY is in both results, so they
  // differ by the sway alone.
  auto turn = [&](float rx, float ry) {
    return parent * fps->originalRotation * Quat::angle_axis(rx, Vec3::up()) *
           Quat::angle_axis(ry + fps->stunY, -Vec3::right());
  };
  Quat with = turn(fps->rotationX, fps->rotationY);
  Quat still = turn(fps->rotationX - yaw, fps->rotationY - pitch);
  // The turn from the swayed look to the still one, applied to the aim in world space.
  return ((still * with.inverse()) * aim).normalized();
}

void ShotRecorder::sample() {
  AS_Bullet* f = flight_.get();
  if (record_.finished) return;
  if (!f) {
    // The bullet object is gone, so the record is closed with what it has; serial 0 means no shot
    // was ever opened.
    if (record_.serial > 0) finish();
    return;
  }
  // Not launched yet: the flight sets its velocity as it starts.
  if (!f->enabled() || f->initialVelocity.sqr_length() == 0) return;
  if (f->destroyed) {
    finish();
    return;
  }
  if (record_.points.empty()) {
    record_.muzzle = f->pointShoot;
    record_.bore = f->initialDirection;
    record_.muzzle_velocity = f->initialVelocity.length();
    if (auto* rb = f->get<tl::Rigidbody>()) record_.mass = rb->mass;
  }
  // At the limit sampling stops but the record stays open, so later strikes are still taken.
  if (record_.points.size() >= kMaxPoints) return;
  Vec3 p = record_.points.empty() ? f->pointShoot : f->object().position();
  record_.points.push_back(p);
  // Stored before the clock advances: with a 0.02 s step the points get times 0, 0.02, 0.04 and so
  // on.
  record_.times.push_back(elapsed_);
  elapsed_ += engine().time().fixed_delta_time;
  // Half a metre early, so the target is captured just before the bullet reaches its zones.
  if (!target_snapped_ && record_.has_target && along(record_, p) >= record_.target.range - 0.5f) snapshot_target();
}

void ShotRecorder::strike(AS_Bullet& flight, const tl::RaycastHit& hit) {
  // Ignores bullets other than the one being recorded, and strikes that come after the record is
  // closed.
  if (&flight != flight_.get() || record_.finished) return;
  if (record_.points.empty()) sample();  // a strike of the launch sweep
  if (record_.points.empty()) return;
  // Covers a strike that comes before a sample has reached the target's range.
  snapshot_target();
  float s = along(record_, hit.point);
  // Flight time at the strike, from the samples around it.
  float t = 0;
  const auto& pts = record_.points;
  // Walks back to the last sample not beyond the strike and interpolates from there. Samples at 90
  // m and 0.10 s and at 100 m and 0.12 s put a strike at 96 m at 0.112 s.
  size_t i = pts.size() - 1;
  while (i > 0 && along(record_, pts[i]) > s) --i;
  float si = along(record_, pts[i]);
  if (i + 1 < pts.size()) {
    float sn = along(record_, pts[i + 1]);
    float k = sn > si ? (s - si) / (sn - si) : 0;
    t = record_.times[i] + k * (record_.times[i + 1] - record_.times[i]);
  } else {
    // Past the newest sample the muzzle velocity fills the gap: 4 m at 800 m/s adds 0.005 s.
    t = record_.times[i] + (record_.muzzle_velocity > 0 ? (s - si) / record_.muzzle_velocity : 0);
  }
  shot::Strike st;
  st.point = hit.point;
  // A strike behind the first sample would extrapolate to a negative time.
  st.time = std::max(t, 0.0f);
  st.tag = hit.collider->object().tag;
  st.name = hit.collider->object().name;
  auto* receiver = hit.collider->object().get<tl::HitReceiver>();
  st.on_target = receiver && target_root_ && &receiver->root_object() == target_root_.get();
  record_.strikes.push_back(std::move(st));
}

// The path ends at the first strike, where the bullet was spent: samples past it (the
// sweep looks back along the stretch just flown, and strikes everything it finds there)
// are dropped and the strike itself closes the line.
void ShotRecorder::finish() {
  record_.finished = true;
  flight_ = {};
  if (record_.strikes.empty() || record_.points.empty()) return;
  // Holds the first strike in spite of its name, as that is where the path ends.
  const shot::Strike& last = record_.strikes.front();
  float s = along(record_, last.point);
  // Keeps at least the muzzle point. Samples at 0, 16 and 32 m with a strike at 20 m become 0, 16
  // and 20.
  while (record_.points.size() > 1 && along(record_, record_.points.back()) >= s) {
    record_.points.pop_back();
    record_.times.pop_back();
  }
  record_.points.push_back(last.point);
  record_.times.push_back(last.time);
}

void ShotRecorder::on_frame() {
  if (FPSController* fps = FPSController::instance.get(); fps && &fps->scene() == &scene()) {
    SwayStep s{engine().time().time, fps->noisedeltaX * fps->breathHolderVal, fps->noisedeltaY * fps->breathHolderVal};
    // Once 90 steps are held, the oldest is overwritten. The list is then out of time order, which
    // does no harm because sway_free_aim picks steps by their time.
    constexpr size_t kRing = 90;
    if (sway_.size() < kRing) sway_.push_back(s);
    else sway_[sway_head_++ % kRing] = s;
  }
  watch_rifle();
  // Closes the record when the bullet disappears between physics steps.
  if (!flight_ && record_.serial > 0 && !record_.finished) finish();
}

void ShotRecorder::on_physics_step() {
  // Comes before sampling, so a bullet fired since the last frame has its own record first.
  watch_rifle();
  if (record_.serial > 0 && !record_.finished) sample();
}

TL_DESCRIBE(ShotRecorder) {}
