/*
 * Passes a bullet's hit on to the animal's DamageManager, looked up on the root object at the
 * first frame unless one is already set.
 */
#include "shooting/VitalZone.h"

TL_DESCRIBE(VitalZone) {
  t.field("Suffix", &VitalZone::Suffix).field("DamageMult", &VitalZone::DamageMult).field("damageManage", &VitalZone::damageManage);
}

namespace {
const tl::TypeRegistrar<Hit_Brain> brain_registrar;
const tl::TypeRegistrar<Hit_Heart> heart_registrar;
const tl::TypeRegistrar<Hit_Lungs> lungs_registrar;
}  // namespace

void VitalZone::on_first_frame() {
  if (!damageManage) damageManage = root_object().get<DamageManager>();
}

void VitalZone::OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) {
  tl::ZoneDamage d = tl::zone_damage(hit, bullet, DamageMult);
  // Without a manager, the sound and base hit still follow.
  if (damageManage) damageManage->ApplyDamage(d.damage, d.velocity, d.distance, Suffix);
  play_hit_sound(hit.point);
  base_hit(hit);
}
