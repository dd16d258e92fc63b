/*
 * Lays blood drops behind a hurt animal and ages each one. BloodTrail checks health and distance
 * every frame, then casts a ray down to place a drop on the ground. From then on the drop runs on
 * its own BloodDrop, using the times copied into it when it was made.
 */
#include "effects/BloodTrail.h"

#include <cmath>
#include <memory>

#include "level/AnimalHealth.h"
#include "level/DamageCharacter.h"
#include "platform/Physics.h"
#include "platform/core/MeshData.h"
#include "services/Game_Handler.h"

TL_DESCRIBE(BloodTrail) { t.field("drops", &BloodTrail::drops).field("spacing", &BloodTrail::spacing); }
TL_DESCRIBE(BloodDrop) { t.field("age", &BloodDrop::age); }

namespace {

constexpr int kEffectsLayer = 29;  // rays and bullets pass through it

std::shared_ptr<const tl::MeshData> drop_mesh() {
  static const auto kMesh = std::make_shared<const tl::MeshData>(tl::meshgen::cylinder(0.1f, 0.01f, 7));
  return kMesh;
}

const tl::MaterialPtr& drop_material(bool snow) {
  // Brighter on snow, where it stands out; darker, soaking in, on the forest floor.
  static const tl::MaterialPtr kSnow = tl::make_material("BloodOnSnow", {0.7f, 0.03f, 0.03f, 1});
  static const tl::MaterialPtr kForest = tl::make_material("BloodOnGround", {0.38f, 0.02f, 0.02f, 1});
  return snow ? kSnow : kForest;
}

bool part_of(const tl::Object& o, const tl::Object& animal) { return &o == &animal || o.is_child_of(&animal); }

// A fixed scatter of drop sizes (the game's random stream is left to the animals).
float scatter(int n, float salt) {
  // The fraction of a strongly scaled sine lies from 0 up to 1 and is the same for the same n and
  // salt.
  const float x = std::sin(static_cast<float>(n) * 12.9898f + salt) * 43758.5453f;
  return x - std::floor(x);
}

}  // namespace

// AnimalHealth decides alone when present, with 100 as full health; otherwise DamageCharacter is
// measured against its own total.
bool BloodTrail::wounded() const {
  if (const auto* hp = get<AnimalHealth>()) return hp->hp > 0 && hp->hp < 100 && !hp->isDead;
  if (const auto* dc = get<DamageCharacter>()) return dc->currentHealth > 0 && dc->currentHealth < dc->TotalHealth;
  return false;
}

void BloodTrail::on_frame() {
  if (drops >= max_drops || !wounded()) return;
  const tl::Vec3 at = object().position();
  // Only ground distance from the last drop counts, so height changes add nothing. The first drop
  // has no predecessor and needs no distance.
  if (bled_ && tl::Vec3{at.x - last_.x, 0, at.z - last_.z}.length() < spacing) return;
  bled_ = true;
  last_ = at;
  drop();
}

void BloodTrail::drop() {
  // Starting 1.5 above the animal, the ray reaches 4.5 below it. The nearest solid hit that is not
  // the animal itself wins.
  const tl::Vec3 from = object().position() + tl::Vec3{0, 1.5f, 0};
  const tl::RaycastHit* ground = nullptr;
  auto hits = tl::physics::raycast_all(scene(), from, {0, -1, 0}, 6);
  for (const tl::RaycastHit& h : hits)
    if (h.collider && !h.collider->is_trigger && !part_of(h.collider->object(), object()) &&
        (!ground || h.distance < ground->distance))
      ground = &h;
  if (!ground) return;
  const bool snow = Game_Handler::Snow;
  tl::Object& d = scene().create("BloodDrop");
  d.layer = kEffectsLayer;
  const float size = 0.7f + 0.7f * scatter(drops, 1.3f);
  // Lifted slightly along the normal so the drop does not flicker against the ground.
  d.set_pose(ground->point + ground->normal * 0.01f, tl::Quat::from_to({0, 1, 0}, ground->normal));
  d.local_scale = {size, 1, size * (0.8f + 0.8f * scatter(drops, 7.1f))};
  auto& r = d.add<tl::MeshRenderer>();
  r.mesh = drop_mesh();
  r.set_material(drop_material(snow));
  r.cast_shadows = false;
  d.add<tl::ThermalSignature>().heat = 0.6f;
  auto& bd = d.add<BloodDrop>();
  bd.warm_seconds = warm_seconds;
  bd.life = snow ? 0 : forest_life;
  // Not lowered when a drop fades, so max_drops limits the whole trail. It also seeds the next
  // drop's size.
  ++drops;
}

void BloodDrop::on_frame() {
  age += engine().time().delta_time;
  // Losing the heat component is what makes warm() false; the drop itself stays.
  if (age > warm_seconds)
    if (auto* heat = get<tl::ThermalSignature>()) scene().destroy(*heat);
  if (life > 0 && age > life) scene().destroy(object());
}
