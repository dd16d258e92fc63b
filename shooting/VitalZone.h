#pragma once
// What the brain, heart and lungs zones share: damage to the target animal's health,
// then the hit sound and the base hit.
#include "level/DamageManager.h"
#include "platform/shooting/HitReceiver.h"

template <class Zone>
void vital_zone_first_frame(Zone& z) {
  if (!z.damageManage) z.damageManage = z.root_object().template get<DamageManager>();
}

template <class Zone>
void vital_zone_hit(Zone& z, const tl::RaycastHit& hit, tl::ShotSource& bullet) {
  tl::ZoneDamage d = tl::zone_damage(hit, bullet, z.DamageMult);
  if (z.damageManage) z.damageManage->ApplyDamage(d.damage, d.velocity, d.distance, z.Suffix);
  z.play_hit_sound(hit.point);
  z.base_hit(hit);
}
