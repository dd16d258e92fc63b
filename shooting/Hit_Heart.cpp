/*
 * Forwards the heart zone's first frame and hits to the same shared functions, with its own fields
 * as parameters.
 */
#include "shooting/Hit_Heart.h"

#include "shooting/VitalZone.h"

void Hit_Heart::on_first_frame() { vital_zone_first_frame(*this); }

void Hit_Heart::OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) { vital_zone_hit(*this, hit, bullet); }

TL_DESCRIBE(Hit_Heart) {
  t.field("Suffix", &Hit_Heart::Suffix).field("DamageMult", &Hit_Heart::DamageMult).field("damageManage", &Hit_Heart::damageManage);
}
