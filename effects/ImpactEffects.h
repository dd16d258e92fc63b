#pragma once
// What a bullet throws up where it strikes: a puff of blood and fur on an animal, dust on
// the forest floor, powder on snow, grit and sparks off rock, chips off wood, a splash in
// water. Scenery colliders say what they are made of with a SurfaceImpact; a zone of an
// animal names its puff in its hit receiver's ParticleHit.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

enum class Surface { Ground = 0, Snow = 1, Rock = 2, Wood = 3, Water = 4, Flesh = 5 };
const char* surface_name(Surface s);

// On a scenery collider (or a parent of it). Strikes lower than `water_level` are in water
// (the lake bed under the surface).
class SurfaceImpact : public tl::Behaviour {
  TL_COMPONENT(SurfaceImpact, tl::Behaviour)
 public:
  Surface surface = Surface::Ground;
  float water_level = -1e9f;
};

// On every effect made from one of the templates below: what it was struck from.
class ImpactEffect : public tl::Behaviour {
  TL_COMPONENT(ImpactEffect, tl::Behaviour)
 public:
  Surface surface = Surface::Ground;
};

// The scene's effect template of a surface (made on first use).
tl::Object& impact_template(tl::Scene& scene, Surface surface);

// The template for a strike at `point` on `struck`, or nullptr when it says nothing of
// what it is made of.
tl::Object* surface_impact_for(tl::Object& struck, tl::Vec3 point);

// Marks the environment's colliders: the terrain (snow or forest floor, water below
// `water_level`), the tree trunks and the rocks.
void dress_impact_surfaces(tl::Object& environment, bool snow, float water_level);
