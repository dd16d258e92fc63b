#pragma once
// Float health with an on-screen bar, for the player ("Player") and for characters that
// fight back ("Enemy"). The player's death fails the level.
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class DamageCharacter : public tl::Behaviour {
  TL_COMPONENT(DamageCharacter, tl::Behaviour)
 public:
  float TotalHealth = 100;
  float currentHealth = 100;
  tl::Ref<tl::Object> DeathObject;  // optional template spawned at death
  tl::Ref<tl::Image> HealthBar;     // its parent object is the bar's frame
  tl::AudioClipPtr hitsound;
  tl::AudioClipPtr deadSound;
  tl::Ref<tl::AudioSource> audioSource;
  bool PlayerDied = false;

  // The game's damage entry: the bullet's "ApplyDamage" message and the attack triggers.
  void ApplyDamage(float damageReceived);
  // Scene-binding entry: sound for any tag, and a lion flinches first.
  void Damage(float damageReceived);
  void Death();

  void on_first_frame() override;

 private:
  void play(const tl::AudioClipPtr& clip);
  void take(float damageReceived);
  int deaths_ = 0;
};
