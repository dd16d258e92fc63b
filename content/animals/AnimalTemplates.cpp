#include "content/animals/AnimalTemplates.h"

#include "effects/BloodTrail.h"
#include "effects/ImpactEffects.h"
#include "level/DamageForRandom.h"
#include "level/DamageManager.h"
#include "level/DestroyObject.h"
#include "platform/Physics.h"
#include "platform/core/Render.h"
#include "platform/shooting/HitReceiver.h"
#include "shooting/Hit_Brain.h"
#include "shooting/Hit_Heart.h"
#include "shooting/Hit_Lungs.h"
#include "shooting/Hit_RandomAnimal.h"
#include "shooting/InfraredHandler.h"

namespace {

using tl::Vec3;

// A layer the aim's first ray and the bullet pass through (as they pass through impact
// effects), while the aim's all-hits ray still meets it.
constexpr int kLabelOnlyLayer = 29;

tl::Object& zone(tl::Scene& s, tl::Object& bone, const char* name, const char* tag, Vec3 center, Vec3 size) {
  tl::Object& z = s.create(name, &bone);
  z.tag = tag;
  z.local_position = center;
  tl::add_box_collider(z, size);
  return z;
}

// The torso is cut into slices along its length so that a broadside ray meets exactly
// one zone: hindquarters and belly are "Body", the chest is "Lungs" above "Heart".
AnimalZones add_zones(tl::Scene& s, const AnimalBones& b, const AnimalShape& a) {
  AnimalZones z;
  float L = a.body_length, H = a.body_height, W = a.body_width;
  z.body = &zone(s, *b.hips, "Zone_Body", "Body", {0, 0, L * 0.17f}, {W, H, L * 0.7f});
  z.lungs = &zone(s, *b.chest, "Zone_Lungs", "Lungs", {0, H * 0.27f, L * 0.02f}, {W * 1.02f, H * 0.52f, L * 0.36f});
  z.heart = &zone(s, *b.chest, "Zone_Heart", "Heart", {0, -H * 0.27f, L * 0.02f}, {W * 1.02f, H * 0.52f, L * 0.36f});
  float t = std::max(W * 0.4f, 0.08f);
  z.neck = &zone(s, *b.neck, "Zone_Neck", "Body", {0, 0, a.neck_length * 0.5f}, {t * 1.1f, t * 1.2f, a.neck_length});
  float hl = a.head_length, hh = a.head_height;
  z.brain = &zone(s, *b.head, "Zone_Brain", "Brain", {0, hh * 0.1f, hl * 0.05f}, {hh * 0.92f, hh * 0.8f, hl * 0.4f});
  z.head = &zone(s, *b.head, "Zone_Head", "Head", {0, -hh * 0.05f, hl * 0.6f}, {hh * 0.92f, hh * 1.0f, hl * 0.7f});
  return z;
}

template <class Receiver>
Receiver& receiver(tl::Object& zone, tl::Object& root) {
  auto& r = zone.add<Receiver>();
  r.RootObject = &root;
  static const tl::AudioClipPtr kHit = tl::make_clip("hit", 0.3f);
  r.hit_sounds = {kHit};
  if (tl::Scene* s = zone.scene()) r.ParticleHit = &impact_template(*s, Surface::Flesh);
  return r;
}

// Each zone's receiver takes the bullet's damage to the animal's health.
void add_receivers(const AnimalZones& z, tl::Object& root) {
  receiver<Hit_Brain>(*z.brain, root);
  receiver<Hit_Heart>(*z.heart, root);
  receiver<Hit_Lungs>(*z.lungs, root);
  receiver<tl::HeadZone>(*z.head, root);
  receiver<tl::BodyZone>(*z.body, root);
  receiver<tl::BodyZone>(*z.neck, root);
}

tl::Object& make_root(tl::Scene& s, tl::Object* parent, const std::string& name) {
  return s.create(name, parent);
}

// The thermal look swaps the hips' (first bone's) material for a glowing one.
void add_thermal_look(tl::Object& root, const AnimalBones& b) {
  static const tl::MaterialPtr kGlow = [] {
    auto m = tl::make_material("AnimalHeat", {1, 0.55f, 0.2f, 1});
    m->emissive = true;
    m->unlit = true;
    return m;
  }();
  root.add<tl::ThermalSignature>();
  auto& ih = root.add<InfraredHandler>();
  ih.InfraredMaterials = kGlow;
  if (auto* r = b.hips->get<tl::MeshRenderer>()) ih.StandredMaterial = r->material();
}

void add_idle(tl::Object& root, AnimalKind kind) {
  auto& anim = root.add<tl::Animation>();
  anim.clip = animal_idle_clip(kind);
  anim.add_clip(anim.clip);
  anim.play_automatically = true;
}

}  // namespace

const char* animal_display_name(AnimalKind kind) { return animal_shape(kind).name.c_str(); }

tl::Object& animal_ragdoll_template(tl::Scene& s, AnimalKind kind) {
  const AnimalShape& a = animal_shape(kind);
  std::string name = std::string("DeadBody_") + std::string(a.id);
  if (tl::Object* t = s.find_template(name)) return *t;
  tl::Object& root = s.create_template(name);
  AnimalBones b = build_animal_bones(s, root, kind);
  // The carcass falls as one piece; its legs fold by the clip.
  auto& rb = b.hips->add<tl::Rigidbody>();
  rb.mass = std::max(20.0f, a.body_length * a.body_height * a.body_width * 300.0f);
  rb.angular_drag = 2;
  tl::add_box_collider(*b.hips, {a.body_width, a.body_height, a.body_length});
  auto& anim = root.add<tl::Animation>();
  anim.clip = animal_death_clip(kind);
  anim.add_clip(anim.clip);
  anim.play_automatically = true;
  root.add<DestroyObject>().animationSpeed = 1;
  return root;
}

AnimalBuild build_target_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind, int score) {
  const AnimalShape& a = animal_shape(kind);
  AnimalBuild out;
  tl::Object& root = make_root(s, parent, std::string(a.id));
  root.tag = "Animal";
  out.root = &root;
  out.bones = build_animal_bones(s, root, kind);
  out.zones = add_zones(s, out.bones, a);
  add_receivers(out.zones, root);
  add_idle(root, kind);
  add_thermal_look(root, out.bones);
  root.add<BloodTrail>();
  // The aim ray lights it up while it is the animal in the crosshair.
  root.add<tl::OutlineEffect>().set_enabled(false);
  auto& dm = root.add<DamageManager>();
  dm.Score = score;
  tl::Object& body = animal_ragdoll_template(s, kind);
  // One body per suffix: 0 body and random zones, 1 spare, 2 the vital zones.
  dm.deadbody = {&body, &body, &body};
  return out;
}

AnimalBuild build_random_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind, int score) {
  const AnimalShape& a = animal_shape(kind);
  AnimalBuild out;
  tl::Object& root = make_root(s, parent, std::string(a.id));
  out.root = &root;
  out.bones = build_animal_bones(s, root, kind);
  tl::Object& z = s.create("Zone_RandomAnimal", out.bones.spine);
  z.tag = "RandomAnimal";
  tl::add_box_collider(z, {a.body_width * 1.1f, a.body_height * 1.2f, a.body_length * 1.1f});
  out.zones.body = &z;
  receiver<Hit_RandomAnimal>(z, root).RandomAnimalScore = score;
  // A shell just outside it names the zone: the aim ray's nearest hit reads "Body" while
  // its first hit, the random animal's own collider, keeps the crosshair yellow. The
  // bullet passes the shell and strikes the collider inside.
  tl::Object& shell = s.create("Zone_Body", out.bones.spine);
  shell.tag = "Body";
  shell.layer = kLabelOnlyLayer;
  tl::add_box_collider(shell, {a.body_width * 1.2f, a.body_height * 1.3f, a.body_length * 1.2f});
  add_idle(root, kind);
  add_thermal_look(root, out.bones);
  root.add<BloodTrail>();
  auto& dm = root.add<DamageForRandom>();
  tl::Object& body = animal_ragdoll_template(s, kind);
  dm.deadbody = {&body, &body, &body};
  return out;
}

AnimalBuild build_display_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind) {
  const AnimalShape& a = animal_shape(kind);
  AnimalBuild out;
  tl::Object& root = make_root(s, parent, std::string(a.id));
  out.root = &root;
  out.bones = build_animal_bones(s, root, kind);
  add_idle(root, kind);
  return out;
}
