#pragma once
// The ten rifles: what the gun shop sells and shows, and how each one handles in the
// player's hands. Index = rifle number (0 is free and always owned).
#include <array>
#include <string_view>
#include <vector>

namespace tl {

struct RifleStats {
  std::string_view name;
  int price;                      // coins charged; 0 for rifle 0
  std::string_view price_label;   // shown while locked ("$5,00" for rifle 1 is what players see)
  std::array<float, 4> zoom_fov;  // field of view per zoom step; unused steps are 0
  int zoom_steps;                 // how many of zoom_fov are in use
  float fire_rate;                // Gun.FireRate, seconds between shots
  bool semi_auto;                 // Gun.SemiAuto: no bolt cycle
  int clip_size;                  // Gun.ClipSize (and the starting Clip)
  float cooldown;                 // Gun.CooldownTime, bolt-action only
  int damage;                     // AS_Bullet.Damage of its bullets
  float muzzle_velocity;          // AS_Bullet.MuzzleVelocity, m/s
  float kick;                     // Gun.KickPower
  // Shop stat bars, percent: MaxDamage, MaxReload, MaxShooting, MaxMagazine.
  float stat_damage, stat_reload, stat_shooting, stat_magazine;

  std::vector<float> zoom_list() const { return {zoom_fov.begin(), zoom_fov.begin() + zoom_steps}; }
};

inline constexpr int kRifleTableSize = 10;

// clang-format off
inline constexpr std::array<RifleStats, kRifleTableSize> kRifleTable = {{
  //  name              price   label      zoom FOVs                 n  rate  semi   clip cool  dmg  m/s   kick  dmg% rel% sho% mag%
  {"Ranger 22",            0, "",         {30, 15, 0, 0},           2, 0.8f, false,  5, 0.8f,  35, 700,  6,   30, 40, 30, 20},
  {"Scout 243",          500, "$5,00",    {30, 15, 8, 0},           3, 0.8f, false,  5, 0.8f,  40, 760,  7,   38, 42, 38, 20},
  {"Marksman 270",      1000, "$1,000",   {30, 15, 8, 0},           3, 0.7f, false,  6, 0.7f,  45, 790,  8,   45, 48, 45, 25},
  {"Tracker 308",       3000, "$3,000",   {35, 20, 12, 8},          4, 0.6f, true,  10, 0.8f,  50, 800,  9,   50, 55, 55, 40},
  {"Hunter 30-06",      5000, "$5,000",   {35, 20, 12, 8},          4, 0.7f, false,  6, 0.6f,  60, 820, 10,   60, 60, 60, 25},
  {"Longshot 7mm",      7000, "$7,000",   {30, 18, 10, 6},          4, 0.6f, false,  7, 0.6f,  70, 860, 11,   68, 65, 70, 30},
  {"Timber DMR",       10000, "$10,000",  {35, 20, 12, 7},          4, 0.4f, true,  15, 0.8f,  75, 850, 10,   72, 75, 78, 60},
  {"Magnum 300",       12000, "$12,000",  {30, 16, 9, 5},           4, 0.8f, false,  5, 0.5f,  85, 900, 13,   82, 70, 82, 20},
  {"Lapua 338",        15000, "$15,000",  {30, 15, 8, 4},           4, 0.7f, false,  8, 0.5f,  95, 940, 14,   90, 80, 90, 35},
  {"Thunder 50",       20000, "$20,000",  {30, 14, 7, 3},           4, 0.5f, true,  10, 0.8f, 120, 980, 16,  100, 85, 98, 45},
}};
// clang-format on

}  // namespace tl
