#pragma once
// The rifles, read from content/data/rifles.toml: what the gun shop sells and shows, and
// how each one handles in the player's hands. Index = rifle number (0 is free and always owned).
#include <array>
#include <string>
#include <vector>

namespace tl {

namespace data {
class DataFile;
}

struct RifleStats {
  std::string name;
  int price;                      // coins charged; 0 for rifle 0
  std::string price_label;        // shown while locked ("$5,00" for rifle 1 is what players see)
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

// The rows of rifles.toml, read on first use; throws tl::data::DataError on a bad entry.
const std::vector<RifleStats>& rifle_table();
int rifle_count();
const RifleStats& rifle_stats(int rifle);  // clamped into the table

// Reads the [[rifle]] entries of a rifles file.
std::vector<RifleStats> read_rifle_table(data::DataFile& f);

}  // namespace tl
