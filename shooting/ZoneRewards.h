#pragma once
// The hit zones a shot can pay for, with their messages and coins, and the payment
// itself (HUD texts, stored coins and level score).
#include <array>
#include <string_view>

#include "platform/core/Engine.h"

struct ShotZone {
  std::string_view tag;
  std::string_view label;      // what the aim ray shows
  std::string_view hit_message;
  std::string_view score_message;
  int coins;                   // also the stored "LevelScore"
};

// In the order the impact stage tests them.
inline constexpr std::array<ShotZone, 5> kShotZones = {{
    {"Head", "HEAD", "HEAD SHOT", "$250", 250},
    {"Brain", "BRAIN", "BRAIN SHOT", "$400", 400},
    {"Heart", "HEART", "HEART SHOT", "$350", 350},
    {"Lungs", "LUNGS", "LUNGS SHOT", "$250", 250},
    {"Body", "BODY", "BODY SHOT", "$150", 150},
}};

// The zone of a collider tag; none for any other tag ("RandomAnimal" included).
const ShotZone* find_shot_zone(std::string_view tag);

// Shows the zone's messages on the HUD, adds its coins and stores its level score.
void pay_zone_reward(tl::Engine& e, const ShotZone& zone);
// Told inside the payment's transaction, so what it stores commits with the coins.
inline void (*zone_reward_listener)(tl::Engine& e, const ShotZone& zone) = nullptr;
// Told of a random animal's paid hit inside its transaction, and whether it killed.
inline void (*random_hit_listener)(tl::Engine& e, tl::Object& animal, int coins, bool killed) = nullptr;

// Shows a shot message on the HUD's two lines (when the HUD exists).
void show_shot_texts(std::string_view hit_message, std::string_view score_message);
// Adds to the stored coin balance.
void add_stored_coins(tl::Engine& e, int coins);
