// Bullets, spent cases and impact effects, as scene templates the rifles copy.
#include <string>

#include "content/shooting/PlayerRig.h"
#include "content/shooting/ShootingParts.h"
#include "platform/Physics.h"
#include "platform/core/Render.h"
#include "shooting/AS_Bullet.h"
#include "shooting/bulletRayHit.h"

namespace tl::shooting_parts {

namespace {

void set_layer(Object& o, int layer) {
  o.layer = layer;
  for (auto& c : o.children()) set_layer(*c, layer);
}

MeshRenderer& mesh_on(Object& o, art::MeshPtr mesh, Color c = Color::white()) {
  auto& r = o.add<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.set_material(make_material(o.name, c));
  r.cast_shadows = false;
  return r;
}

Object& burst(Scene& s, const std::string& name, Color c, int count, float speed, Vec3 gravity) {
  Object& t = s.create_template(name);
  t.layer = shooting_layers::kEffects;
  auto& ps = t.add<ParticleSystem>();
  ps.looping = false;
  ps.play_on_awake = true;
  ps.emission_rate = 0;
  ps.burst = count;
  ps.start_life = 0.6f;
  ps.start_speed = speed;
  ps.start_size = 0.05f;
  ps.spread = 0.5f;
  ps.gravity = gravity;
  ps.start_color = c;
  return t;
}

}  // namespace

Object& shell_template(Scene& s) {
  if (Object* t = s.find_template("ShellCase")) return *t;
  Object& t = s.create_template("ShellCase");
  t.layer = shooting_layers::kCases;
  mesh_on(t, shell_mesh());
  auto& rb = t.add<Rigidbody>();
  rb.mass = 0.01f;
  rb.angular_drag = 0.5f;
  add_capsule_collider(t, 0.007f, 0.05f);
  return t;
}

Object& impact_template(Scene& s) {
  if (Object* t = s.find_template("ImpactDust")) return *t;
  return burst(s, "ImpactDust", {0.55f, 0.5f, 0.42f, 1}, 24, 3, {0, -4, 0});
}

Object& blood_template(Scene& s) {
  if (Object* t = s.find_template("ImpactBlood")) return *t;
  return burst(s, "ImpactBlood", {0.55f, 0.02f, 0.02f, 1}, 30, 2, {0, -6, 0});
}

Object& bullet_template(Scene& s, int rifle, int variant) {
  std::string name = "Bullet" + std::to_string(rifle) + "_" + std::to_string(variant);
  if (Object* t = s.find_template(name)) return *t;
  const RifleStats& stats = rifle_stats(rifle % rifle_count());
  Object& b = s.create_template(name);
  // Its own tag: the sweep passes through colliders that share the bullet's tag.
  b.tag = "Bullet";
  mesh_on(b, bullet_mesh(variant));
  auto& rb = b.add<Rigidbody>();
  // Two of the eight drop under gravity; the rest fly straight.
  rb.use_gravity = variant == 3 || variant == 7;
  rb.angular_drag = 0;

  auto& trail = b.add<TrailRenderer>();
  trail.time = 0.05f;
  trail.width = 0.012f;
  trail.color = {1, 0.95f, 0.8f, 0.7f};
  trail.set_enabled(false);

  auto& flight = b.add<AS_Bullet>();
  flight.Damage = stats.damage;
  flight.MuzzleVelocity = stats.muzzle_velocity;
  flight.ParticleHit = impact_template(s).ref();
  flight.set_enabled(false);
  b.add<bulletRayHit>();

  // Children 0 and 1 spin open during the bullet camera's switch.
  for (int i = 0; i < 2; ++i) {
    Object& fin = s.create(i == 0 ? "FinA" : "FinB", &b);
    fin.local_position = {0, 0, -0.02f - 0.015f * static_cast<float>(i)};
    fin.local_rotation = Quat::euler(0, 0, 90.0f * static_cast<float>(i));
    // Only the bullets whose fins spin open and fold away show them; on the others they
    // would sit in front of the camera riding behind the bullet for the whole flight.
    if (variant <= 2) mesh_on(fin, fin_mesh());
    auto& spin = fin.add<Animator>();
    spin.set_controller(AnimatorResources::load(kBulletSpinController));
    spin.speed = 1 + 0.5f * static_cast<float>(i);
    spin.set_enabled(false);
  }
  Object* cinematic = nullptr;
  if (variant < kCinematicBullets) {
    Object& rig = s.create("CinematicCamera", &b);
    auto& a = rig.add<Animator>();
    a.set_controller(AnimatorResources::load(kBulletCameraController));
    a.speed = 1 + 0.25f * static_cast<float>(variant % 3);
    Object& lens = s.create("Lens", &rig);
    lens.local_position = {0.35f, 0.12f, -0.6f};
    auto& cam = lens.add<Camera>();
    cam.field_of_view = 40 + 5.0f * static_cast<float>(variant % 3);
    cam.near_clip = 0.01f;
    cam.depth = 5;
    rig.set_active(false);
    cinematic = &rig;
  }
  Object& swirls = s.create("Swirls", &b);
  auto& sw = swirls.add<ParticleSystem>();
  sw.looping = true;
  sw.emission_rate = 400;
  sw.start_life = 0.02f;
  sw.start_speed = 0.3f;
  sw.start_size = 0.01f;
  sw.gravity = {};
  sw.start_color = {0.8f, 0.9f, 1, 0.5f};
  swirls.set_active(false);
  Object& trails = s.create("Trails", &b);
  auto& tr = trails.add<TrailRenderer>();
  tr.time = 0.1f;
  tr.width = 0.004f;
  trails.local_position = {0, 0, -0.03f};
  trails.set_active(false);

  flight.Swirls = swirls.ref();
  flight.trails = trails.ref();
  if (cinematic) flight.animatedcamera = cinematic->ref();
  // Every ray but the bullet's own sweeps passes through it.
  set_layer(b, shooting_layers::kIgnoreRays);
  return b;
}

}  // namespace tl::shooting_parts
