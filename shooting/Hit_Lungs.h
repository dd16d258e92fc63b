#pragma once
// The lungs zone of a target animal: heavy damage and a dead body of its own.
#include "level/DamageManager.h"
#include "platform/shooting/HitReceiver.h"

class Hit_Lungs : public tl::HitReceiver {
  TL_COMPONENT(Hit_Lungs, tl::HitReceiver)
 public:
  int Suffix = 2;
  float DamageMult = 3;
  tl::Ref<DamageManager> damageManage;

  void OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) override;
  void on_first_frame() override;
};
