/*
 * Leaves the lungs zone's setup and hit handling to the shared vital-zone functions, which receive
 * this component itself.
 */
#include "shooting/Hit_Lungs.h"

#include "shooting/VitalZone.h"

void Hit_Lungs::on_first_frame() { vital_zone_first_frame(*this); }

void Hit_Lungs::OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) { vital_zone_hit(*this, hit, bullet); }

TL_DESCRIBE(Hit_Lungs) {
  t.field("Suffix", &Hit_Lungs::Suffix).field("DamageMult", &Hit_Lungs::DamageMult).field("damageManage", &Hit_Lungs::damageManage);
}
