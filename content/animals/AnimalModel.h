#pragma once
// Low-poly animal models: a tree of named bones (Hips, Spine, Chest, Neck, Head, Jaw,
// legs, tail), each with its piece of mesh. Living animals, their dead bodies and the
// cut-scene animals share the bone names, so a pose copies across by name.
#include <string>
#include <vector>

#include "content/animals/AnimalKinds.h"
#include "platform/core/Animation.h"
#include "platform/core/Scene.h"

struct AnimalBones {
  tl::Object* root = nullptr;
  tl::Object* hips = nullptr;
  tl::Object* spine = nullptr;
  tl::Object* chest = nullptr;
  tl::Object* neck = nullptr;
  tl::Object* head = nullptr;
  tl::Object* jaw = nullptr;
  tl::Object* tail = nullptr;
  std::vector<tl::Object*> legs;  // upper leg bones
};

// Builds the model's bones under `root` (which stays where it is, on the ground).
AnimalBones build_animal_bones(tl::Scene& s, tl::Object& root, AnimalKind kind);

// A looping idle: the head dips to graze and the tail swings.
tl::AnimationClipPtr animal_idle_clip(AnimalKind kind);
// A looping run ("Run"): the legs swing in pairs.
tl::AnimationClipPtr animal_run_clip(AnimalKind kind);
// The dead body's fall: legs fold and the head drops (its clip name is "deer_died").
tl::AnimationClipPtr animal_death_clip(AnimalKind kind);

// Names of every bone, in build order (tests compare trees with them).
const std::vector<std::string>& animal_bone_names(bool biped);
