/*
 * Picks and builds the particle burst for whatever a shot strikes. dress_impact_surfaces first
 * marks the environment's colliders with a SurfaceImpact; surface_impact_for later reads that mark
 * from the struck object and returns the matching template. Templates are made on first need and
 * then found by name in their scene.
 */
#include "effects/ImpactEffects.h"

#include "platform/Physics.h"
#include "platform/core/Render.h"

TL_DESCRIBE(SurfaceImpact) { t.field("water_level", &SurfaceImpact::water_level); }
TL_DESCRIBE(ImpactEffect) {}

namespace {

// Effects sit on the layer that rays and bullets pass through.
constexpr int kEffectsLayer = 29;

// look_of and the extra bursts fill this by position, so the field order matters: Ground's 28,
// 3.0, 0.18, 0.8, 0.5 are count, speed, size, life and spread.
struct Look {
  tl::Color color;
  int count;
  float speed, size, life, spread;
  tl::Vec3 gravity;
};

Look look_of(Surface s) {
  switch (s) {
    case Surface::Ground: return {{0.45f, 0.36f, 0.24f, 1}, 28, 3.0f, 0.18f, 0.8f, 0.5f, {0, -3, 0}};
    case Surface::Snow: return {{0.95f, 0.97f, 1.0f, 1}, 40, 2.4f, 0.22f, 1.3f, 0.7f, {0, -1.5f, 0}};
    case Surface::Rock: return {{0.62f, 0.62f, 0.6f, 1}, 20, 5.0f, 0.1f, 0.5f, 0.4f, {0, -7, 0}};
    case Surface::Wood: return {{0.7f, 0.52f, 0.3f, 1}, 16, 3.5f, 0.1f, 0.8f, 0.5f, {0, -8, 0}};
    case Surface::Water: return {{0.75f, 0.88f, 1.0f, 0.9f}, 36, 4.5f, 0.16f, 0.9f, 0.25f, {0, -9.8f, 0}};
    case Surface::Flesh: return {{0.6f, 0.02f, 0.03f, 1}, 36, 2.5f, 0.13f, 0.6f, 0.6f, {0, -6, 0}};
  }
  // Reached only by a value outside the enum, which then looks like ground.
  return look_of(Surface::Ground);
}

// With no emission rate and no looping, the whole count comes out in one puff. The layer is set
// here because each child burst needs it as well as its parent.
tl::ParticleSystem& burst(tl::Object& o, const Look& l) {
  o.layer = kEffectsLayer;
  auto& ps = o.add<tl::ParticleSystem>();
  ps.looping = false;
  ps.play_on_awake = true;
  ps.emission_rate = 0;
  ps.burst = l.count;
  ps.start_life = l.life;
  ps.start_speed = l.speed;
  ps.start_size = l.size;
  ps.spread = l.spread;
  ps.gravity = l.gravity;
  ps.start_color = l.color;
  return ps;
}

}  // namespace

const char* surface_name(Surface s) {
  switch (s) {
    case Surface::Ground: return "Ground";
    case Surface::Snow: return "Snow";
    case Surface::Rock: return "Rock";
    case Surface::Wood: return "Wood";
    case Surface::Water: return "Water";
    case Surface::Flesh: return "Flesh";
  }
  return "Ground";
}

// The surface name is part of the template name, as in "ImpactRock", so each surface has one
// template per scene. surface_name must therefore stay distinct for each surface.
tl::Object& impact_template(tl::Scene& s, Surface surface) {
  const std::string name = std::string("Impact") + surface_name(surface);
  if (tl::Object* t = s.find_template(name)) return *t;
  tl::Object& t = s.create_template(name);
  burst(t, look_of(surface));
  t.add<ImpactEffect>().surface = surface;
  if (surface == Surface::Flesh) {
    // Tufts of fur drift off slower and lighter than the blood.
    tl::Object& fur = s.create("Fur", &t);
    burst(fur, {{0.5f, 0.4f, 0.3f, 1}, 12, 1.2f, 0.16f, 1.2f, 0.9f, {0, -1, 0}});
  } else if (surface == Surface::Rock) {
    tl::Object& sparks = s.create("Sparks", &t);
    burst(sparks, {{1, 0.85f, 0.45f, 1}, 8, 7.0f, 0.05f, 0.2f, 0.3f, {0, -3, 0}});
  } else if (surface == Surface::Water) {
    tl::Object& spray = s.create("Spray", &t);
    burst(spray, {{1, 1, 1, 0.8f}, 16, 1.5f, 0.25f, 0.7f, 1.0f, {0, -2, 0}});
  }
  return t;
}

// Looks for the mark on the struck object or its parents, so a hit on a child part counts too.
// Returns null when there is no mark or no scene, and the caller must handle that.
tl::Object* surface_impact_for(tl::Object& struck, tl::Vec3 point) {
  SurfaceImpact* si = struck.get_in_parent<SurfaceImpact>();
  if (!si || !struck.scene()) return nullptr;
  // Water wins over the marked surface below the level: at water_level 2 a hit at 1.5 splashes,
  // while one at exactly 2 does not.
  const Surface s = point.y < si->water_level ? Surface::Water : si->surface;
  return &impact_template(*struck.scene(), s);
}

void dress_impact_surfaces(tl::Object& environment, bool snow, float water_level) {
  for (tl::Collider* c : environment.get_all_in_children<tl::Collider>(true)) {
    tl::Object& o = c->object();
    // An object already marked keeps its surface, so running this twice changes nothing and a
    // second collider on the same object is skipped.
    if (o.get<SurfaceImpact>()) continue;
    Surface s;
    if (c->shape == tl::ColliderShape::Heightfield) s = snow ? Surface::Snow : Surface::Ground;
    else if (o.name == "Rock") s = Surface::Rock;
    else if (o.name == "Trunk") s = Surface::Wood;
    else continue;
    auto& si = o.add<SurfaceImpact>();
    si.surface = s;
    // Only the terrain takes the water level; rocks and trunks keep the component's default.
    if (c->shape == tl::ColliderShape::Heightfield) si.water_level = water_level;
  }
}
