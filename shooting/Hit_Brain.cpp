/*
 * Hands the brain zone's first frame and its hits to the shared vital-zone functions, adding no
 * rule of its own.
 */
#include "shooting/Hit_Brain.h"

#include "shooting/VitalZone.h"

void Hit_Brain::on_first_frame() { vital_zone_first_frame(*this); }

void Hit_Brain::OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) { vital_zone_hit(*this, hit, bullet); }

TL_DESCRIBE(Hit_Brain) {
  t.field("Suffix", &Hit_Brain::Suffix).field("DamageMult", &Hit_Brain::DamageMult).field("damageManage", &Hit_Brain::damageManage);
}
