#pragma once
// Blood where a wounded animal runs: a drop on the ground every stride or so, for as long
// as it lives hurt. Drops soak into the forest floor after a while and stay on snow; they
// are warm in thermal vision for their first seconds.
#include "platform/core/Engine.h"
#include "platform/core/Render.h"

class BloodTrail : public tl::Behaviour {
  TL_COMPONENT(BloodTrail, tl::Behaviour)
 public:
  float spacing = 1.2f;       // metres run between drops
  int max_drops = 60;         // then the wound has closed
  float warm_seconds = 25;    // thermal vision sees a drop this long
  float forest_life = 45;     // seconds a drop lasts on the forest floor; on snow it stays
  int drops = 0;

  // Hurt and still alive, by whichever health the animal carries.
  bool wounded() const;
  void on_frame() override;

 private:
  tl::Vec3 last_;
  bool bled_ = false;
  void drop();
};

// One drop: cools, then (off snow) fades away.
class BloodDrop : public tl::Behaviour {
  TL_COMPONENT(BloodDrop, tl::Behaviour)
 public:
  float age = 0;
  float warm_seconds = 25;
  float life = 0;  // 0: stays
  bool warm() const { return get<tl::ThermalSignature>() != nullptr; }
  void on_frame() override;
};
