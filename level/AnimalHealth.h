#pragma once
// Health shared by the target animals and the random wandering animals: integer hit
// points, a dead-body swap that keeps the living pose, and a score report on death.
#include <vector>

#include "platform/core/Engine.h"

class AnimalHealth : public tl::Behaviour {
  TL_COMPONENT(AnimalHealth, tl::Behaviour)
 public:
  std::vector<tl::Ref<tl::Object>> deadbody;  // ragdoll templates, indexed by hit suffix
  int hp = 100;
  int Score = 10;
  float distancedamage = 0;
  bool isDead = false;

  // Takes damage; death waits for the per-frame check.
  void ApplyDamage(int damage, tl::Vec3 velosity, float distance);
  // Takes damage and dies at once when the hit points are gone.
  void ApplyDamage(int damage, tl::Vec3 velosity, float distance, int suffix);
  void Dead(int suffix);
  void AfterDead(int suffix);
  // Puts dst (and its namesake children, level by level) in src's world pose.
  static void CopyTransformsRecurse(const tl::Object& src, tl::Object& dst);

  void on_first_frame() override;
  void on_frame() override;

 protected:
  // A target animal adds to the level's kill count; a random one does not.
  virtual void count_kill() {}

 private:
  bool take_damage(int damage, float distance);
  bool has_any_body() const;
};
