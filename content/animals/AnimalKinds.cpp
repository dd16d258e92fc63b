#include "content/animals/AnimalKinds.h"

namespace {
constexpr tl::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// clang-format off
constexpr AnimalShape kShapes[kAnimalKindCount] = {
  //  id              biped  hip   len   h     w     leg    neck  pitch head  headh tail  tailt  coat              under             accent
  {"Moose",           false, 1.15f, 2.5f, 1.0f, 0.8f, 0.16f, 0.8f, 35,  0.75f, 0.38f, 0.2f, 0.08f, rgb(92, 64, 44),  rgb(60, 45, 33),  rgb(196, 170, 120), kAntlers | kHump},
  {"Bull",            false, 0.85f, 2.4f, 1.05f, 0.95f, 0.17f, 0.4f, 15, 0.6f,  0.42f, 0.8f, 0.07f, rgb(70, 40, 30),  rgb(45, 28, 22),  rgb(230, 225, 210), kHorns | kHump},
  {"Deer",            false, 0.85f, 1.4f, 0.6f, 0.45f, 0.08f, 0.65f, 45, 0.45f, 0.24f, 0.15f, 0.06f, rgb(160, 105, 60), rgb(230, 215, 190), rgb(120, 90, 60), kAntlers},
  {"Crocodile",       false, 0.28f, 2.6f, 0.4f, 0.8f, 0.12f, 0.3f, 0,   0.9f,  0.25f, 1.9f, 0.3f,  rgb(70, 90, 50),  rgb(170, 170, 120), rgb(40, 55, 30), kNone},
  {"Brontosaurus",    false, 3.6f, 7.0f, 3.0f, 2.6f, 0.7f, 8.0f, 40,   1.0f,  0.6f, 9.0f, 0.9f,  rgb(110, 120, 95), rgb(160, 160, 130), rgb(80, 90, 70), kNone},
  {"Cheetah",         false, 0.7f, 1.3f, 0.45f, 0.35f, 0.07f, 0.3f, 20,  0.3f,  0.22f, 0.8f, 0.05f, rgb(215, 170, 90), rgb(240, 225, 190), rgb(40, 30, 20), kSpots},
  {"Gazelle",         false, 0.62f, 1.0f, 0.4f, 0.3f, 0.05f, 0.45f, 50, 0.32f, 0.17f, 0.15f, 0.04f, rgb(190, 130, 70), rgb(245, 235, 215), rgb(50, 35, 25), kHorns | kStripes},
  {"Bear",            false, 0.65f, 1.8f, 0.95f, 0.9f, 0.18f, 0.35f, 10, 0.5f,  0.4f, 0.1f, 0.08f, rgb(80, 55, 35),  rgb(60, 40, 28),  rgb(40, 28, 20), kHump},
  {"Gastornis",       true,  1.0f, 1.0f, 0.8f, 0.7f, 0.1f, 0.6f, 70,   0.55f, 0.45f, 0.3f, 0.15f, rgb(90, 70, 50),  rgb(120, 100, 75), rgb(230, 190, 60), kBeak},
  {"Hippopotamus",    false, 0.55f, 3.2f, 1.3f, 1.5f, 0.3f, 0.3f, 5,   1.0f,  0.7f, 0.3f, 0.08f, rgb(120, 95, 100), rgb(180, 130, 130), rgb(90, 70, 75), kTusks},
  {"Wolf",            false, 0.6f, 1.1f, 0.45f, 0.35f, 0.07f, 0.3f, 25,  0.4f,  0.22f, 0.45f, 0.08f, rgb(120, 120, 125), rgb(200, 200, 200), rgb(70, 70, 75), kNone},
  {"Tyrannosaurus",   true,  3.0f, 4.5f, 2.0f, 1.6f, 0.5f, 1.2f, 30,   1.6f,  1.0f, 5.5f, 0.8f,  rgb(95, 85, 60),  rgb(160, 145, 110), rgb(60, 50, 35), kStripes},
  {"Elephant",        false, 1.7f, 3.6f, 2.0f, 1.8f, 0.38f, 0.3f, 10,  1.2f,  1.1f, 0.8f, 0.08f, rgb(130, 125, 120), rgb(110, 105, 100), rgb(240, 235, 220), kTrunk | kTusks},
  {"Parasaur",        true,  2.2f, 3.2f, 1.6f, 1.3f, 0.35f, 1.1f, 45,   1.0f,  0.5f, 3.5f, 0.5f,  rgb(120, 140, 80), rgb(200, 190, 140), rgb(200, 90, 50), kCrest | kStripes},
  {"Stegosaurus",     false, 1.8f, 4.5f, 2.0f, 1.6f, 0.45f, 0.8f, 0,   0.7f,  0.45f, 3.5f, 0.5f,  rgb(110, 110, 70), rgb(170, 160, 110), rgb(180, 80, 50), kPlates},
  {"Hyena",           false, 0.62f, 1.2f, 0.55f, 0.4f, 0.08f, 0.35f, 15, 0.38f, 0.25f, 0.3f, 0.06f, rgb(170, 140, 95), rgb(200, 180, 140), rgb(60, 45, 30), kSpots | kMane},
  {"Rabbit",          false, 0.12f, 0.35f, 0.22f, 0.2f, 0.04f, 0.08f, 40, 0.13f, 0.1f, 0.05f, 0.05f, rgb(150, 130, 110), rgb(230, 225, 215), rgb(240, 240, 240), kLongEars},
};
// clang-format on
}  // namespace

const AnimalShape& animal_shape(AnimalKind kind) {
  int i = static_cast<int>(kind);
  return kShapes[i >= 0 && i < kAnimalKindCount ? i : 0];
}
