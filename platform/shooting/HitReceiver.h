#pragma once
// A collider's answer to a bullet: its own impact effect, hit sounds, a hit effect and
// the hit operation the bullet calls. The game's hit zones derive from it.
#include <vector>

#include "platform/Physics.h"
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/shooting/ShotSource.h"

namespace tl {

class HitReceiver : public Behaviour {
  TL_COMPONENT(HitReceiver, Behaviour)
 public:
  Ref<Object> RootObject;                 // the animal (or character) this zone belongs to
  Ref<Object> ParticleHit;                // impact effect the bullet creates at the hit point
  std::vector<AudioClipPtr> hit_sounds;   // one is picked at random per hit
  Ref<Object> hit_effect;                 // template created by the base hit
  float hit_effect_life = 3;

  // Called by the bullet for every strike on this collider.
  virtual void OnHit(const RaycastHit& hit, ShotSource& bullet);

  // A random hit sound from a short-lived source at the point.
  void play_hit_sound(Vec3 point);
  // The hit effect at the hit point, facing along the normal.
  void base_hit(const RaycastHit& hit);

  // The animal's root when RootObject is unset.
  Object& root_object() const;
};

// How a zone's damage reaches the health of the animal it belongs to. The game installs
// the handler, since the health components are its own.
using ZoneDamageHandler = void (*)(Object& root, int damage, Vec3 velocity, float distance, int suffix);
void set_zone_damage_handler(ZoneDamageHandler handler);
ZoneDamageHandler zone_damage_handler();

// Damage of a zone of multiplier `mult` and dead-body variant `suffix`, as every zone
// computes it: truncated multiple of the bullet's damage, pushed along the bullet.
struct ZoneDamage {
  int damage = 0;
  Vec3 velocity;
  float distance = 0;
};
ZoneDamage zone_damage(const RaycastHit& hit, const ShotSource& bullet, float mult);

// Head and body zones: they deal damage and pay nothing.
class HeadZone : public HitReceiver {
  TL_COMPONENT(HeadZone, HitReceiver)
 public:
  float damage_mult = 3;
  int suffix = 2;
  void OnHit(const RaycastHit& hit, ShotSource& bullet) override;
};

class BodyZone : public HitReceiver {
  TL_COMPONENT(BodyZone, HitReceiver)
 public:
  float damage_mult = 1;
  int suffix = 0;
  void OnHit(const RaycastHit& hit, ShotSource& bullet) override;
};

}  // namespace tl
