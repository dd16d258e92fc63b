/*
 * Builds animals that chase and bite from one table of per-kind numbers. build assembles a
 * template out of a model, a collider, an agent and an animator, then hands it to arm_attacker for
 * the bite and the controller, and to give_attacker_health for health and the dead body.
 * Templates, dead bodies and animator controllers are looked up by name before they are made, so
 * the work is done once and spawn_attacker only copies. add_attackers then adjusts the copies and
 * leaves the templates as they were.
 */
#include "content/animals/Attackers.h"

#include <algorithm>
#include <string>

#include "content/animals/AnimalModel.h"
#include "content/animals/AnimalTemplates.h"
#include "content/animals/AttackerShapes.h"
#include "effects/BloodTrail.h"
#include "effects/ImpactEffects.h"
#include "effects/LookAtCamera.h"
#include "level/DamageCharacter.h"
#include "level/DestroyObject.h"
#include "level/PrisonDogcontroller.h"
#include "level/damageGiver.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/Animation.h"
#include "platform/core/Audio.h"
#include "platform/core/Ui.h"
#include "platform/shooting/HitReceiver.h"

namespace {

// Layer of trigger volumes ("Ignore Raycast"): the aim ray, the bullet and the bullet's
// look-ahead rays all pass through it.
constexpr int kTriggerLayer = 2;

// The name does more than label the kind: it is also the key of the template, part of the animator
// controller's path and the name given to each copy, so it must differ between kinds.
struct KindTraits {
  const char* name;
  AnimalKind model;                // the hunt's model of the species; Count: the guard dog's own
  shapes::QuadrupedStyle style;    // the guard dog's look
  float speed;        // chase speed, m/s
  float health;
  float punch_rate;   // s between attacks
  int damage;         // per bite
  float reach;        // stopping distance = attack range
  const char* bark;   // loop while chasing
};

// The enum value is the row index, so the rows must stay in the order of AttackerKind: Bear is 2
// and reads the third row. A new kind needs a row at its own position.
const KindTraits& traits(AttackerKind k) {
  static const KindTraits kTraits[] = {
      {"GuardDog", AnimalKind::Count, {{0.42f, 0.28f, 0.16f, 1}, {0.16f, 0.11f, 0.08f, 1}, 1.0f, 1.0f, false}, 6.0f, 60, 1.0f, 10, 2.0f, "bark"},
      {"Wolf", AnimalKind::Wolf, {{0.5f, 0.5f, 0.52f, 1}, {0.25f, 0.25f, 0.27f, 1}, 1.15f, 1.2f, false}, 7.0f, 80, 1.2f, 12, 2.2f, "growl"},
      {"Bear", AnimalKind::Bear, {{0.3f, 0.2f, 0.12f, 1}, {0.15f, 0.1f, 0.07f, 1}, 1.9f, 0.5f, true}, 5.0f, 150, 1.6f, 20, 2.8f, "growl"},
  };
  return kTraits[static_cast<int>(k)];
}

// The lunge of an attack for a model of the hunt: the neck dips forward and the jaw opens.
tl::AnimationClipPtr model_attack_clip(const AnimalBones& b) {
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "Attack";
  clip->length = 1.0f;
  clip->wrap = tl::WrapMode::Once;
  // Animation curves find a bone by its path below the root, so the walk goes up through the
  // parents and stops before the root itself. A bone C under B under the root gives "B/C".
  auto path_of = [&](const tl::Object* bone) {
    std::string p;
    for (const tl::Object* o = bone; o && o != b.root; o = o->parent()) p = p.empty() ? o->name : o->name + "/" + p;
    return p;
  };
  // The keys are turns on top of the bone's present rotation, so the bones must still be in their
  // rest pose here. Starting and ending on that rotation lets the lunge leave and return without a
  // jump.
  const tl::Quat neck = b.neck->local_rotation, jaw = b.jaw->local_rotation;
  tl::AnimationCurve n{path_of(b.neck), {}, {{0, neck}, {0.45f, neck * tl::Quat::euler(25, 0, 0)}, {1.0f, neck}}};
  tl::AnimationCurve j{path_of(b.jaw), {}, {{0, jaw}, {0.4f, jaw * tl::Quat::euler(30, 0, 0)}, {0.7f, jaw}, {1.0f, jaw}}};
  clip->curves = {n, j};
  return clip;
}

// One state machine per kind, shared by every copy.
tl::AnimatorControllerPtr controller(AttackerKind k, const AnimalBones* bones) {
  const std::string path = std::string("Animation/") + traits(k).name;
  // The bones matter only to the first caller for a kind, since later ones get the stored
  // controller. That works because the clips address bones by path and not by pointer, so they fit
  // every copy with the same hierarchy.
  if (auto c = tl::AnimatorResources::load(path)) return c;
  auto c = std::make_shared<tl::AnimatorController>();
  c->name = traits(k).name;
  c->default_state = "Idle";
  const AnimalKind model = traits(k).model;
  if (bones && model != AnimalKind::Count) {
    c->states["Idle"] = animal_idle_clip(model);
    c->states["Run"] = animal_run_clip(model);
    c->states["Attack"] = model_attack_clip(*bones);
  } else {
    for (const char* st : {"Idle", "Run", "Attack"}) c->states[st] = shapes::quadruped_clip(st);
  }
  // Running and idling test the same "speed" threshold of 0.1 in opposite directions, so the
  // agent's movement decides which of the two loops plays.
  tl::AnimatorTransition to_run{"Idle", "Run", "", "", true, "speed", 0.1f, true, false};
  tl::AnimatorTransition to_idle{"Run", "Idle", "", "", true, "speed", 0.1f, false, false};
  tl::AnimatorTransition attack{"", "Attack", "Attack", "", true, "", 0, true, false};
  tl::AnimatorTransition recover{"Attack", "Idle", "", "", true, "", 0, true, true};
  c->transitions = {attack, recover, to_run, to_idle};
  tl::AnimatorResources::add(path, c);
  return c;
}

// Species with a hunt model use that model's ragdoll. The guard dog has none, so its body is the
// same low-poly shape with a clip that lays it on its side, kept as the template "GuardDogDead".
tl::Object& dead_body(tl::Scene& s, AttackerKind k) {
  if (traits(k).model != AnimalKind::Count) return animal_ragdoll_template(s, traits(k).model);
  const std::string name = std::string(traits(k).name) + "Dead";
  if (tl::Object* t = s.find_template(name)) return *t;
  tl::Object& body = s.create_template(name);
  shapes::quadruped(s, body, traits(k).style);
  auto& anim = body.add<tl::Animation>();
  // The clip is copied before it is renamed, so the one quadruped_clip hands out keeps its own
  // name.
  auto dead = std::make_shared<tl::AnimationClip>(*shapes::quadruped_clip("Dead"));
  // The body's clean-up speeds up the clip it knows by this name.
  dead->name = "deer_died";
  anim.add_clip(dead);
  anim.clip = dead;
  body.add<DestroyObject>();
  return body;
}

// The health bar pair DamageCharacter needs: a frame shown while hurt, and its fill.
tl::Image& health_bar(tl::Scene& s, tl::Object& root, float height) {
  tl::Object& frame = s.create("HealthFrame", &root);
  frame.local_position = {0, height, 0};
  frame.add<LookAtCamera>();
  tl::Object& bar = s.create("HealthBar", &frame);
  bar.add<tl::RectTransform>().place({0.5f, 0.5f}, {}, {80, 8});
  auto& img = bar.add<tl::Image>();
  img.color = {0.85f, 0.1f, 0.1f, 1};
  img.image_type = tl::ImageType::Filled;
  img.fill_method = tl::FillMethod::Horizontal;
  // The frame is hidden last, and the bar goes with it as its child. The caller gets the fill
  // image, not the frame, because that is what DamageCharacter's HealthBar points to.
  frame.set_active(false);
  return img;
}

// Assembles a kind's template. The order matters: the bones must exist before the controller,
// whose attack clip reads them, and the agent made here is the one arm_attacker later tunes. The
// hit receiver and the audio source are likewise found and reused by give_attacker_health.
void build(tl::Scene& s, tl::Object& root, AttackerKind k) {
  const KindTraits& sp = traits(k);
  root.tag = "Enemy";
  // Body box and height of the model: the hunt's own species, or the guard dog.
  tl::Vec3 box, box_centre;
  float height;
  AnimalBones bones;
  if (sp.model != AnimalKind::Count) {
    const AnimalShape& a = animal_shape(sp.model);
    bones = build_animal_bones(s, root, sp.model);
    height = a.hip_height + a.body_height;
    box = {a.body_width, height, a.body_length + a.head_length};
    box_centre = {0, height * 0.5f, a.head_length * 0.3f};
  } else {
    const float sc = sp.style.scale;
    shapes::quadruped(s, root, sp.style);
    height = 1.0f * sc;
    // At scale 1 the box is 0.8 high around a centre at 0.6, so it spans 0.2 to 1.0: its top meets
    // the height used for the agent and the health bar, and the gap below is left to the legs.
    box = tl::Vec3{0.5f, 0.8f, 1.2f} * sc;
    box_centre = tl::Vec3{0, 0.6f, 0.05f} * sc;
  }

  // Kinematic, so the agent moves it and the navmesh bake leaves it out.
  auto& body = root.add<tl::Rigidbody>();
  body.is_kinematic = true;
  body.use_gravity = false;
  tl::add_box_collider(root, box, box_centre);
  // Bullets deal their damage to what answers them; the message reaches the health below.
  auto& hits = root.add<tl::HitReceiver>();
  hits.hit_sounds = {tl::make_clip("hit", 0.3f)};
  hits.ParticleHit = &impact_template(s, Surface::Flesh);

  auto& agent = root.add<tl::NavMeshAgent>();
  // The agent follows the body's width within limits: the guard dog's 0.5 gives 0.35, while a very
  // narrow or wide model stops at 0.3 or 0.8.
  agent.radius = std::clamp(box.x * 0.7f, 0.3f, 0.8f);
  agent.height = height;
  // For the guard dog build_animal_bones was not called, so the null root selects the quadruped
  // clips.
  root.add<tl::Animator>().set_controller(controller(k, bones.root ? &bones : nullptr));

  AttackerArming arm;
  arm.speed = sp.speed;
  arm.reach = sp.reach;
  arm.punch_rate = sp.punch_rate;
  arm.damage = sp.damage;
  arm.bite_height = height * 0.6f;
  arm.voice = sp.bark;
  PrisonDogcontroller& dog = arm_attacker(s, root, arm);
  // arm_attacker has just set a growl as the attack sound, so the guard dog's bark has to replace
  // it after that call.
  if (k == AttackerKind::GuardDog) dog.attacksound = tl::make_clip("bark", 0.8f);
  give_attacker_health(s, root, k, height);
}

}  // namespace

// Serves both a template under construction and a calm animal that already has parts of its own,
// so shared components are added only where they are absent. DamageCharacter and the health bar
// are added without such a check, so call this once per animal.
DamageCharacter& give_attacker_health(tl::Scene& s, tl::Object& root, AttackerKind k, float height) {
  const KindTraits& sp = traits(k);
  root.tag = "Enemy";
  if (!root.get<tl::HitReceiver>()) {
    auto& hits = root.add<tl::HitReceiver>();
    hits.hit_sounds = {tl::make_clip("hit", 0.3f)};
    hits.ParticleHit = &impact_template(s, Surface::Flesh);
  }
  // Hurt and death sounds go through the source that also carries the bark, if arm_attacker has
  // already made one; a second source is not added.
  auto* audio = root.get<tl::AudioSource>();
  if (!audio) audio = &root.add<tl::AudioSource>();
  auto& health = root.add<DamageCharacter>();
  health.TotalHealth = sp.health;
  health.currentHealth = sp.health;
  health.HealthBar = &health_bar(s, root, height + 0.3f);
  health.DeathObject = &dead_body(s, k);
  health.audioSource = audio;
  health.hitsound = tl::make_clip("hit", 0.3f);
  health.deadSound = tl::make_clip("growl", 0.8f);
  if (!root.get<BloodTrail>()) root.add<BloodTrail>();
  // Warm blooded like the hunt's other animals: thermal vision shows it.
  if (!root.get<tl::ThermalSignature>()) root.add<tl::ThermalSignature>();
  return health;
}

PrisonDogcontroller& arm_attacker(tl::Scene& s, tl::Object& root, const AttackerArming& arm) {
  auto* agent = root.get<tl::NavMeshAgent>();
  if (!agent) agent = &root.add<tl::NavMeshAgent>();
  agent->speed = arm.speed;
  agent->angular_speed = 540;
  agent->acceleration = 14;
  agent->stopping_distance = arm.reach;

  auto* audio = root.get<tl::AudioSource>();
  if (!audio) audio = &root.add<tl::AudioSource>();
  audio->clip = tl::make_clip(arm.voice, 0.6f);
  audio->loop = true;
  audio->play_on_awake = true;
  audio->volume = 0.8f;

  // The bite reaches the player standing at the stopping distance.
  tl::Object& bite = s.create("Bite", &root);
  bite.layer = kTriggerLayer;
  bite.local_position = {0, arm.bite_height, 0};
  // A capsule stands along Y, so a quarter turn about X lays it along the animal's forward axis.
  bite.local_rotation = tl::Quat::euler(90, 0, 0);
  // The trigger goes a little past the stopping distance, or an agent halted at its range would
  // bite short. With a reach of 2 the capsule is 2.3 long and centred at 1.15, so it runs from the
  // animal's origin to 2.3 m ahead.
  const float reach = arm.reach + 0.3f;
  auto& col = tl::add_capsule_collider(bite, 0.5f, reach, {0, reach * 0.5f, 0}, true);
  // The trigger starts switched off, so merely touching the animal does not hurt. The controller
  // receives this collider as enemycol below.
  col.set_enabled(false);
  bite.add<damageGiver>().DamageHealth = arm.damage;

  auto& dog = root.add<PrisonDogcontroller>();
  dog.navstopdistance = arm.reach;
  dog.punchRate = arm.punch_rate;
  dog.enemycol = &col;
  dog.barksound = audio->clip;
  dog.attacksound = tl::make_clip("growl", 0.8f);
  return dog;
}

tl::Object& attacker_template(tl::Scene& s, AttackerKind k) {
  if (tl::Object* t = s.find_template(traits(k).name)) return *t;
  tl::Object& root = s.create_template(traits(k).name);
  build(s, root, k);
  return root;
}

// The first spawn of a kind in a scene also builds its template; later ones just copy it. The name
// is set afterwards so that every copy carries the plain kind name.
tl::Object& spawn_attacker(tl::Scene& s, AttackerKind k, tl::Vec3 position, float yaw, tl::Object* parent) {
  tl::Object& copy = s.instantiate(attacker_template(s, k), position, tl::Quat::euler(0, yaw, 0), parent);
  copy.name = traits(k).name;
  return copy;
}

AttackerSet add_attackers(tl::Scene& s, const AttackerLinks& links) {
  AttackerSet out;
  auto place = [&](AttackerKind k, const std::vector<tl::Vec3>& at) {
    for (const tl::Vec3& p : at) {
      tl::Object& a = spawn_attacker(s, k, p, 0, links.parent);
      if (auto* dog = a.get<PrisonDogcontroller>()) {
        // Zero counts as a real setting here and for the bite damage; only a negative value keeps
        // the kind's own, such as 1.2 s for a wolf. The chase radius has no such escape and always
        // replaces the copy's value.
        if (links.punch_rate >= 0) dog->punchRate = links.punch_rate;
        dog->max_followdistance = links.chase_radius;
      }
      if (links.bite_damage >= 0)
        if (auto* g = a.get_in_children<damageGiver>(true)) g->DamageHealth = links.bite_damage;
      out.all.push_back(&a);
    }
  };
  place(AttackerKind::GuardDog, links.dogs);
  place(AttackerKind::Wolf, links.wolves);
  place(AttackerKind::Bear, links.bears);
  return out;
}
