/*
 * Finds the reward for a struck zone by its tag, shows its messages and stores coins and score in
 * one transaction.
 */
#include "shooting/ZoneRewards.h"

#include <string>

#include "platform/store/PlayerState.h"
#include "shooting/ShootingListener.h"

namespace ps = tl::player_state;

// The pointer leads into the constant table, so it stays valid; check it for null.
const ShotZone* find_shot_zone(std::string_view tag) {
  for (const ShotZone& z : kShotZones)
    if (z.tag == tag) return &z;
  return nullptr;
}

void show_shot_texts(std::string_view hit_message, std::string_view score_message) {
  if (ShootingListener* hud = ShootingListener::current())
    hud->show_shot_message(std::string(hit_message), std::string(score_message));
}

void add_stored_coins(tl::Engine& e, int coins) {
  if (e.store) ps::add_coins(*e.store, coins);
}

void pay_zone_reward(tl::Engine& e, const ShotZone& zone) {
  show_shot_texts(zone.hit_message, zone.score_message);
  // The coins and the shot's score are one reward: both land or neither.
  if (e.store) {
    e.store->atomically([&] {
      ps::add_coins(*e.store, zone.coins);
      // Coins add up, but the score is overwritten by each paid shot.
      e.store->set_int(std::string(ps::kLevelScore), zone.coins);
      if (zone_reward_listener) zone_reward_listener(e, zone);
    });
  }
  // Runs even without a store, as the texts do.
  if (ShootingListener* hud = ShootingListener::current()) hud->hitText_Off();
}
