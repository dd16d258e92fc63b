/*
 * Builds the level's roaming animals: calm ones that walk the navmesh and can turn into an
 * attacker, and boars that run on a character controller. For each spawn point a model, its clips,
 * a collision shape and the behaviour that drives it are put together on one root object. The
 * caller's dress function then runs on the finished animal, and the results are returned in the
 * order of the spawn points.
 */
#include "content/animals/Wanderers.h"

#include <algorithm>

#include "content/animals/AnimalModel.h"
#include "content/animals/AttackerShapes.h"
#include "level/ChangeAi.h"
#include "level/Enemy.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/ai/AnimalWander.h"
#include "platform/core/Animation.h"

namespace {

// The wolf shares the grey style after the switch with any value outside the enum, so each input
// gets a usable style.
shapes::QuadrupedStyle calm_style(AttackerKind k) {
  switch (k) {
    case AttackerKind::Bear: return {{0.3f, 0.2f, 0.12f, 1}, {0.15f, 0.1f, 0.07f, 1}, 1.9f, 0.5f, true};
    case AttackerKind::GuardDog: return {{0.42f, 0.28f, 0.16f, 1}, {0.16f, 0.11f, 0.08f, 1}, 1.0f, 1.0f, false};
    case AttackerKind::Wolf: break;
  }
  return {{0.5f, 0.5f, 0.52f, 1}, {0.25f, 0.25f, 0.27f, 1}, 1.15f, 1.2f, false};
}

// Idle becomes the default clip whether or not it is among the names.
tl::Animation& gait_clips(tl::Object& root, std::initializer_list<const char*> names) {
  auto& anim = root.add<tl::Animation>();
  for (const char* n : names) anim.add_clip(shapes::quadruped_clip(n));
  anim.clip = shapes::quadruped_clip("Idle");
  return anim;
}

tl::Object& calm_animal(tl::Scene& s, const WandererLinks& links, tl::Vec3 at) {
  const AttackerKind k = links.aggressive;
  tl::Object& root = s.create(k == AttackerKind::Bear ? "CalmBear" : k == AttackerKind::Wolf ? "CalmWolf" : "CalmDog", links.parent);
  root.set_position(at);
  // The same model as the attacker it turns into.
  tl::Vec3 box, centre;
  float radius, height;
  // Bears and wolves get a model with bones and sizes taken from their animal shape; the dog is
  // put together from simple parts and sized by its style's scale. Both branches must set box,
  // centre, radius and height, which the shared code below reads.
  if (k != AttackerKind::GuardDog) {
    const AnimalKind model = k == AttackerKind::Bear ? AnimalKind::Bear : AnimalKind::Wolf;
    const AnimalShape& a = animal_shape(model);
    build_animal_bones(s, root, model);
    auto& anim = root.add<tl::Animation>();
    anim.add_clip(animal_idle_clip(model));
    anim.add_clip(animal_run_clip(model));
    // There is no separate walk clip: the run clip is copied, renamed and slowed. At a speed of
    // 0.45 a one second stride takes about 2.2 seconds. The copy keeps the new name off the
    // original run clip.
    auto walk = std::make_shared<tl::AnimationClip>(*animal_run_clip(model));
    walk->name = "Walk";
    anim.add_clip(walk);
    // The state can be looked up only after its clip has been added.
    if (auto* w = anim.state("Walk")) w->speed = 0.45f;
    anim.clip = animal_idle_clip(model);
    height = a.hip_height + a.body_height;
    box = {a.body_width, height, a.body_length + a.head_length};
    // Half the height as centre puts the bottom of the box at the animal's feet.
    centre = {0, height * 0.5f, a.head_length * 0.3f};
    // A body 0.3 wide would give 0.21 and is raised to 0.3; one 1.0 wide gives 0.7.
    radius = std::clamp(a.body_width * 0.7f, 0.3f, 0.8f);
  } else {
    const shapes::QuadrupedStyle style = calm_style(k);
    shapes::quadruped(s, root, style);
    gait_clips(root, {"Idle", "Walk", "Run"});
    height = style.scale;
    box = tl::Vec3{0.5f, 0.8f, 1.2f} * style.scale;
    centre = tl::Vec3{0, 0.6f, 0.05f} * style.scale;
    radius = 0.35f * style.scale;
  }

  auto& agent = root.add<tl::NavMeshAgent>();
  agent.radius = radius;
  agent.height = height;
  auto& body = root.add<tl::Rigidbody>();
  // The navmesh agent moves the animal, so physics must not pull or push it as well.
  body.is_kinematic = true;
  body.use_gravity = false;
  tl::add_box_collider(root, box, centre);

  auto& wander = root.add<tl::AnimalWander>();
  wander.wander_radius = links.wander_radius;
  wander.walk_speed = 1.3f;
  wander.run_speed = 4.5f;

  auto& change = root.add<ChangeAi>();
  change.AggrasiveModel = &attacker_template(s, k);
  change.max_followdistance = links.aggression_radius;
  return root;
}

tl::Object& runner(tl::Scene& s, const WandererLinks& links, tl::Vec3 at) {
  tl::Object& root = s.create("Boar", links.parent);
  root.set_position(at);
  shapes::quadruped(s, root, {{0.28f, 0.2f, 0.16f, 1}, {0.12f, 0.09f, 0.07f, 1}, 0.9f, 0.7f, true});
  auto& anim = gait_clips(root, {"Idle", "Run"});
  anim.play_automatically = false;
  auto& cc = root.add<tl::CharacterController>();
  // With its centre at 0.5 and a height of 0.9 the controller spans 0.05 to 0.95 above the root.
  cc.radius = 0.35f;
  cc.height = 0.9f;
  cc.center = {0, 0.5f, 0};
  root.add<Enemy>();
  return root;
}

}  // namespace

// Dressing comes last for each animal, so the function finds its colliders and behaviours in
// place. An unset function is skipped.
WandererSet add_wanderers(tl::Scene& s, const WandererLinks& links) {
  WandererSet out;
  for (const tl::Vec3& p : links.calm) {
    tl::Object& a = calm_animal(s, links, p);
    if (links.dress) links.dress(a);
    out.calm.push_back(&a);
  }
  for (const tl::Vec3& p : links.runners) {
    tl::Object& a = runner(s, links, p);
    if (links.dress) links.dress(a);
    out.runners.push_back(&a);
  }
  return out;
}
