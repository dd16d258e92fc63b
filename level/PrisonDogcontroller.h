#pragma once
// An attacker that chases the player on the navmesh, faces them at close range and
// bites on a cadence; its bite collider is live from 0.5 s to 1.5 s into each attack.
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Animation.h"
#include "platform/core/Engine.h"

class PrisonDogcontroller : public tl::Behaviour {
  TL_COMPONENT(PrisonDogcontroller, tl::Behaviour)
 public:
  tl::Ref<tl::Animator> animator;
  tl::Ref<tl::NavMeshAgent> navAgent;
  tl::Ref<tl::AudioSource> audio;
  float distance = 0;
  tl::Ref<tl::Object> Target;
  bool dead = false;
  float navstopdistance = 2;
  bool canPunch = false;
  float punchRate = 1;
  float rate = 0;
  float max_followdistance = 25;
  tl::Ref<tl::Collider> enemycol;
  tl::AudioClipPtr barksound, attacksound;

  void re_oncollider();
  void re_offcollider();

  void on_first_frame() override;
  void on_frame() override;

 private:
  void Attack();
};
