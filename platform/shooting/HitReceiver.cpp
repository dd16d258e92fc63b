/*
 * Answers a bullet's strike with a sound and an effect and, for head and body zones, with damage.
 * Zones hand the damage to one handler shared by the whole program; while none is set, the sound
 * and effect still play.
 */
#include "platform/shooting/HitReceiver.h"

namespace tl {

namespace {
ZoneDamageHandler g_zone_damage = nullptr;
}

void set_zone_damage_handler(ZoneDamageHandler handler) { g_zone_damage = handler; }
ZoneDamageHandler zone_damage_handler() { return g_zone_damage; }

ZoneDamage zone_damage(const RaycastHit& hit, const ShotSource& bullet, float mult) {
  ZoneDamage d;
  d.distance = distance(bullet.shot_origin(), hit.point);
  // The fraction is cut off, not rounded: 33 damage times 2.5 is 82.5 and becomes 82.
  d.damage = static_cast<int>(mult * static_cast<float>(bullet.shot_damage()));
  // The shot's direction scaled by its hit force, not the bullet's speed.
  d.velocity = bullet.shot_direction() * static_cast<float>(bullet.shot_hit_force());
  return d;
}

// Falls back to the top of the object's hierarchy when RootObject is not set.
Object& HitReceiver::root_object() const { return RootObject ? *RootObject : *object().root(); }

void HitReceiver::OnHit(const RaycastHit& hit, ShotSource&) {
  play_hit_sound(hit.point);
  base_hit(hit);
}

void HitReceiver::play_hit_sound(Vec3 point) {
  if (hit_sounds.empty()) return;
  const AudioClipPtr& clip = hit_sounds[static_cast<size_t>(engine().random().range(0, static_cast<int>(hit_sounds.size())))];
  if (!clip) return;
  // The sound gets an object of its own, so it does not end with the target, and is destroyed 0.1
  // s after the clip's length.
  Object& o = scene().create("HitSound");
  o.set_position(point);
  auto& src = o.add<AudioSource>();
  src.play_one_shot(clip);
  scene().destroy(o, clip->length + 0.1f);
}

void HitReceiver::base_hit(const RaycastHit& hit) {
  if (!hit_effect) return;
  Object& fx = scene().instantiate(*hit_effect, hit.point, Quat::look_rotation(hit.normal));
  scene().destroy(fx, hit_effect_life);
}

namespace {
// Shared by both zones, which differ only in the multiplier and suffix they pass.
void zone_hit(HitReceiver& zone, const RaycastHit& hit, ShotSource& bullet, float mult, int suffix) {
  ZoneDamage d = zone_damage(hit, bullet, mult);
  if (ZoneDamageHandler h = zone_damage_handler()) h(zone.root_object(), d.damage, d.velocity, d.distance, suffix);
  zone.play_hit_sound(hit.point);
  zone.base_hit(hit);
}
}  // namespace

void HeadZone::OnHit(const RaycastHit& hit, ShotSource& bullet) { zone_hit(*this, hit, bullet, damage_mult, suffix); }
void BodyZone::OnHit(const RaycastHit& hit, ShotSource& bullet) { zone_hit(*this, hit, bullet, damage_mult, suffix); }

TL_DESCRIBE(HitReceiver) { t.field("RootObject", &HitReceiver::RootObject).field("ParticleHit", &HitReceiver::ParticleHit); }
TL_DESCRIBE(HeadZone) { t.field("damage_mult", &HeadZone::damage_mult).field("suffix", &HeadZone::suffix); }
TL_DESCRIBE(BodyZone) { t.field("damage_mult", &BodyZone::damage_mult).field("suffix", &BodyZone::suffix); }

}  // namespace tl
