#pragma once
// Calm-animal wandering on the navmesh: idle a while, then walk (sometimes run) to a
// random reachable point near home, with the idle, walk and run clips following the gait.
// Drives the NavMeshAgent on the same object and the legacy Animation on the object or
// its children (or an Animator's float "speed" when there is no Animation).
#include <string>

#include "platform/Navigation.h"
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

namespace tl {

enum class WanderGait { Idle = 0, Walk = 1, Run = 2 };

class AnimalWander : public Behaviour {
  TL_COMPONENT(AnimalWander, Behaviour)
 public:
  float wander_radius = 25;   // around home
  float walk_speed = 1.4f;
  float run_speed = 5;
  float run_chance = 0.2f;    // share of legs that are run
  float idle_min = 2, idle_max = 6;  // seconds between legs
  float arrive_distance = 0.8f;
  float give_up_after = 30;   // seconds on one leg before choosing another
  std::string idle_clip = "Idle", walk_clip = "Walk", run_clip = "Run";
  float fade = 0.3f;
  Vec3 home;                  // the spawn point unless set before the first frame
  bool home_set = false;

  WanderGait gait() const { return gait_; }
  float idle_left() const { return idle_left_; }
  int legs_started() const { return legs_; }

  void on_first_frame() override;
  void on_frame() override;

 private:
  void set_gait(WanderGait g);
  bool start_leg();
  void rest();

  Ref<NavMeshAgent> agent_;
  Ref<Animation> animation_;
  Ref<Animator> animator_;
  WanderGait gait_ = WanderGait::Idle;
  float idle_left_ = 0;
  float leg_time_ = 0;
  int legs_ = 0;
  bool gait_shown_ = false;
};

}  // namespace tl
