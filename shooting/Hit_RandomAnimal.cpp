/*
 * Handles a hit on a wandering animal: shows the score, pays it, applies the damage and tells the
 * hunter's log, then plays the hit effects. Payment, damage and log entry share one store
 * transaction when the engine has a store.
 */
#include "shooting/Hit_RandomAnimal.h"

#include <string>

#include "platform/store/Store.h"
#include "shooting/ShootingListener.h"
#include "shooting/ZoneRewards.h"

void Hit_RandomAnimal::on_first_frame() {
  if (!damageManage) damageManage = root_object().get<DamageForRandom>();
}

void Hit_RandomAnimal::OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) {
  show_shot_texts("GOOD SHOT", std::to_string(RandomAnimalScore) + " $");
  // The coins, the damage and what the log makes of them land together.
  auto pay_and_strike = [&] {
    add_stored_coins(engine(), RandomAnimalScore);
    // Read before the damage, so a kill is reported just for the hit that turns the animal from
    // alive to dead; a hit on a carcass still pays.
    bool was_dead = damageManage && damageManage->isDead;
    tl::ZoneDamage d = tl::zone_damage(hit, bullet, DamageMult);
    if (damageManage) damageManage->ApplyDamage(d.damage, d.velocity, d.distance, Suffix);
    if (random_hit_listener)
      random_hit_listener(engine(), root_object(), RandomAnimalScore, damageManage && damageManage->isDead && !was_dead);
  };
  // With no store the same steps run directly, so damage still lands.
  if (tl::Store* store = engine().store) store->atomically(pay_and_strike);
  else pay_and_strike();
  play_hit_sound(hit.point);
  base_hit(hit);
  if (ShootingListener* hud = ShootingListener::current()) hud->SetOffScoreForRandom();
}

TL_DESCRIBE(Hit_RandomAnimal) {
  t.field("RandomAnimalScore", &Hit_RandomAnimal::RandomAnimalScore)
      .field("Suffix", &Hit_RandomAnimal::Suffix)
      .field("DamageMult", &Hit_RandomAnimal::DamageMult)
      .field("damageManage", &Hit_RandomAnimal::damageManage);
}
