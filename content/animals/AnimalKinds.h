#pragma once
// The animals of the hunt and the proportions their low-poly models are made from.
#include <string_view>

#include "platform/core/Math.h"

enum class AnimalKind {
  Moose, Bull, Deer, Crocodile, Brontosaurus, Cheetah, Gazelle, Bear, Gastornis, Hippopotamus,
  Wolf, Tyrannosaurus, Elephant, Parasaur, Stegosaurus, Hyena, Rabbit, Count
};
inline constexpr int kAnimalKindCount = static_cast<int>(AnimalKind::Count);

enum AnimalFeature : unsigned {
  kNone = 0, kAntlers = 1, kHorns = 2, kTrunk = 4, kTusks = 8, kLongEars = 16, kPlates = 32,
  kMane = 64, kSpots = 128, kStripes = 256, kHump = 512, kCrest = 1024, kBeak = 2048,
};

// Metres; the model's origin is on the ground under its hips, facing +Z.
struct AnimalShape {
  std::string_view id;
  bool biped;
  float hip_height;   // ground to the top of the legs
  float body_length, body_height, body_width;
  float leg_thickness;
  float neck_length, neck_pitch;  // degrees above horizontal
  float head_length, head_height;
  float tail_length, tail_thickness;
  tl::Color coat, under, accent;
  unsigned features;
};

const AnimalShape& animal_shape(AnimalKind kind);
