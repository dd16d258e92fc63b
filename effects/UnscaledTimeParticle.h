#pragma once
// Keeps a particle system moving in real time during deep slow motion.
#include "platform/core/Engine.h"

class UnscaledTimeParticle : public tl::Behaviour {
  TL_COMPONENT(UnscaledTimeParticle, tl::Behaviour)
 public:
  tl::Ref<tl::ParticleSystem> particleSystem;

  void on_frame() override;
};
