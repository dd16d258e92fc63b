#pragma once
// Complete animals for the hunt: targets with health and hit zones, their dead bodies,
// random wanderers that count no kill, and cut-scene models.
#include "content/animals/AnimalModel.h"
#include "platform/core/Scene.h"

// Hit-zone colliders: children of the bones, tagged by zone.
struct AnimalZones {
  tl::Object* brain = nullptr;  // "Brain", inside the head
  tl::Object* head = nullptr;   // "Head", the muzzle and jaw
  tl::Object* heart = nullptr;  // "Heart", lower chest
  tl::Object* lungs = nullptr;  // "Lungs", upper chest
  tl::Object* body = nullptr;   // "Body", belly and hindquarters
  tl::Object* neck = nullptr;   // "Body" as well
};

struct AnimalBuild {
  tl::Object* root = nullptr;
  AnimalBones bones;
  AnimalZones zones;
};

// The dead body of a kind, a template of this scene (made on first use): the same bones,
// a rigid body on the hips, its fall clip and a DestroyObject.
tl::Object& animal_ragdoll_template(tl::Scene& s, AnimalKind kind);

// A target animal (tag "Animal", DamageManager with `score`, hit zones, idle clip).
AnimalBuild build_target_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind, int score = 10);

// A random animal: DamageForRandom, one "RandomAnimal" collider over the body.
AnimalBuild build_random_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind, int score = 50);

// A model that only stands and grazes (cut scenes).
AnimalBuild build_display_animal(tl::Scene& s, tl::Object* parent, AnimalKind kind);

// The name the HUD shows for a kind ("MOOSE").
const char* animal_display_name(AnimalKind kind);
