#pragma once
// Animal models: a tree of named bones (Hips, Spine, Chest, Neck, Head, Jaw, legs, tail)
// and one smooth skinned mesh grown around them from the kind's shape description, on the
// Hips. Living animals, their dead bodies and the cut-scene animals share the bone names,
// so a pose copies across by name and the mesh follows whichever bones it is under.
#include <memory>
#include <string>
#include <vector>

#include "content/animals/AnimalKinds.h"
#include "platform/core/Animation.h"
#include "platform/core/MeshData.h"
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

// Builds the model's bones under `root` (which stays where it is, on the ground) and puts
// the kind's skinned mesh on the Hips.
AnimalBones build_animal_bones(tl::Scene& s, tl::Object& root, AnimalKind kind);

// One bone at rest: its parent (-1 for the root's child) and its pose in the parent.
struct AnimalBoneRest {
  std::string name;
  int parent = -1;
  tl::Vec3 position;
  tl::Quat rotation;
};
const std::vector<AnimalBoneRest>& animal_skeleton(AnimalKind kind);

// The kind's skinned mesh (near detail; its far_detail is the distant one), built once
// and shared by every animal of the kind. Positions are in the Hips' rest space.
std::shared_ptr<const tl::MeshData> animal_mesh(AnimalKind kind);
// The same, built afresh every call (what the first call costs).
std::shared_ptr<const tl::MeshData> build_animal_mesh(AnimalKind kind);
inline constexpr int kAnimalNearTriangles = 4000;
inline constexpr int kAnimalFarTriangles = 640;
// From this distance (through a 60 degree lens) the far detail is drawn.
inline constexpr float kAnimalFarFrom = 25;

// A looping idle: the head dips to graze and the tail swings.
tl::AnimationClipPtr animal_idle_clip(AnimalKind kind);
// A looping run ("Run"): the legs swing in pairs.
tl::AnimationClipPtr animal_run_clip(AnimalKind kind);
// The dead body's fall: legs fold and the head drops (its clip name is "deer_died").
tl::AnimationClipPtr animal_death_clip(AnimalKind kind);

// Names of every bone, in build order (tests compare trees with them).
const std::vector<std::string>& animal_bone_names(bool biped);
