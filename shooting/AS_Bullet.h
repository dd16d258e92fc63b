#pragma once
// A fired bullet's flight: launched at its muzzle velocity, it sweeps the stretch it has
// just travelled every physics step and strikes what it met, nearest first. It reports
// to the action camera's preset and lives at most LifeTime seconds.
#include <string>
#include <vector>

#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/shooting/ActionPreset.h"
#include "platform/shooting/ShotSource.h"
#include "state/GameState.h"

// One strike candidate of a sweep.
struct casthit {
  int index = 0;        // in the ray's hit list
  float distance = 0;   // from the bullet's creation point
  std::string name;     // the struck collider's
};

class AS_Bullet : public tl::Behaviour, public tl::ShotSource {
  TL_COMPONENT(AS_Bullet, tl::Behaviour)
 public:
  float timecalculator = 0;
  tl::Ref<tl::Object> ParticleHit;
  bool ParticleSticky = false;
  int Damage = 10;
  std::string DamageMethodName = "ApplyDamage";
  std::string DoHitMethodName = "DoHit";
  float MuzzleVelocity = 790;
  int LifeTime = 3;
  int HitForce = 3000;
  int HitCountMax = 10;
  bool DestroyWhenHit = true;
  float RunningRaylength = 40;
  float FirstRaylength = 20;
  float DetectorLength = 2000;
  std::vector<std::string> IgnoreTag{"Player"};
  std::vector<std::string> DestroyerTag{"scene"};
  tl::Ref<tl::Object> lineRenderer;
  bool hited = false;
  bool firsthited = false;
  bool destroyed = false;
  tl::Ref<tl::ActionPreset> actionPreset;
  tl::Vec3 pointShoot;
  tl::Vec3 initialPosition;
  tl::Vec3 initialVelocity;
  tl::Vec3 initialDirection;
  std::vector<tl::Ref<tl::Collider>> hittedList;
  tl::Ref<tl::Object> Swirls, trails;
  tl::Ref<tl::Object> animatedcamera;
  float runningmMagnitude = 0;
  tl::Vec3 latestPosition;
  int hitcount = 0;
  bool targetdetected = false;

  static inline tl::Ref<AS_Bullet>& instance = game_run.AS_Bullet_instance;
  // Every layer but 2, 4, 26, 27 and 29.
  static constexpr int ignoreWalkThru = -738197525;
  // Told of each strike just before it lands (the shot record listens).
  static inline void (*strike_listener)(AS_Bullet&, const tl::RaycastHit&) = nullptr;

  bool RayShoot(bool first);
  void FirstDetectTarget();
  void RunningDetectTarget();
  void Trailrendere();
  void FrontTrails();

  // What the struck receivers read.
  tl::Object& shot_object() const override { return object(); }
  tl::Vec3 shot_origin() const override { return pointShoot; }
  int shot_damage() const override { return Damage; }
  int shot_hit_force() const override { return HitForce; }

  void on_created() override;
  void on_first_frame() override;
  void on_physics_step() override;
  void on_frame() override;
  void on_destroyed() override;

 private:
  void PredictionTrajectory();
  bool RayPrediction(tl::Vec3 lastpos, tl::Vec3 currentpos);
  bool tagCheck(const std::string& tag) const;
  bool tagDestroyerCheck(const std::string& tag) const;
  bool hitedCheck(tl::Collider* collider);
  void CheckTimer();
  // A hit the detectors report: a collider that is not ignored, not of the bullet's own
  // tag, and that carries a hit receiver.
  tl::HitReceiver* detectable(const tl::RaycastHit& hit) const;
};
