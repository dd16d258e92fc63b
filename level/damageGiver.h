#pragma once
// The trigger of an attacker's bite: the player's body entering it takes damage and
// flashes the blood overlay for a second.
#include "platform/Physics.h"
#include "platform/core/Engine.h"

class damageGiver : public tl::Behaviour {
  TL_COMPONENT(damageGiver, tl::Behaviour)
 public:
  tl::Ref<tl::Object> DamageImage;
  int DamageHealth = 10;

  void HideImage();

  void on_first_frame() override;
  void on_trigger_entered(tl::Collider& other) override;
};
