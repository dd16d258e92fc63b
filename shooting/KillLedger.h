#pragma once
// Writes the hunter's log during a hunt: each zone reward a shot pays goes on the log
// with its coins, and each target animal's death turns its shot's entry into a kill
// with the animal, the level, the ground, the rifle, the distance, the zone and the
// number of shots it took.
#include <cstdint>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/store/HunterLog.h"

class ShotRecorder;

class KillLedger : public tl::Behaviour {
  TL_COMPONENT(KillLedger, tl::Behaviour)
 public:
  int rifle = 0;       // the rifle in the player's hands
  bool snow = false;   // the ground of this hunt

  void on_created() override;
  void on_frame() override;
  // A shot's zone reward, inside its transaction.
  void paid(const std::string& zone, int coins);
  // A random animal's paid hit, inside its transaction; `killed` when it died of it.
  void random_hit(tl::Object& animal, int coins, bool killed);

 private:
  ShotRecorder* recorder();
  void log_kill(tl::Object& animal);
  tl::KillEntry entry_for(tl::Object& animal, int64_t* hit);
  tl::Ref<ShotRecorder> recorder_;
  int64_t hit_ = 0;        // the paid hit of the shot below, not yet a kill
  int hit_shot_ = 0;       // its shot's number
  std::vector<tl::Ref<tl::Object>> logged_;
};
