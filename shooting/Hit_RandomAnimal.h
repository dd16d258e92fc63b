#pragma once
// The zone of a random wandering animal: every hit pays its score in coins.
#include "level/DamageForRandom.h"
#include "platform/shooting/HitReceiver.h"

class Hit_RandomAnimal : public tl::HitReceiver {
  TL_COMPONENT(Hit_RandomAnimal, tl::HitReceiver)
 public:
  int RandomAnimalScore = 0;
  int Suffix = 0;
  float DamageMult = 1;
  tl::Ref<DamageForRandom> damageManage;

  void OnHit(const tl::RaycastHit& hit, tl::ShotSource& bullet) override;
  void on_first_frame() override;
};
