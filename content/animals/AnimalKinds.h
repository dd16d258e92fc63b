#pragma once
// The animals of the hunt: each kind's name and the description of its shape that its
// model is grown from, read from content/data/animals.toml at start. A new kind is one
// entry in that file; the kinds the code names itself are the enum's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

// Kinds from the data file are numbered 0 upwards; the first ones are these, in this order
// whatever the file's order. `Count` stands for "no kind" (a level without a second species).
enum class AnimalKind : int {
  Moose, Bull, Deer, Crocodile, Brontosaurus, Cheetah, Gazelle, Bear, Gastornis, Hippopotamus,
  Wolf, Tyrannosaurus, Elephant, Parasaur, Stegosaurus, Hyena, Rabbit, Count = 1 << 16
};
inline constexpr int kNamedAnimalKinds = static_cast<int>(AnimalKind::Rabbit) + 1;

// How many kinds the data file holds (the named ones and any more).
int animal_kind_count();
struct AnimalKindCount {
  operator int() const { return animal_kind_count(); }
};
inline constexpr AnimalKindCount kAnimalKindCount{};

enum class AnimalFeet { Hoof, Paw, Pad, Claw };
enum class AnimalAntlers { None, Branched, Palmate };
enum class AnimalHorns { None, Curved, Swept, Short };
enum class AnimalTail { Thin, Tuft, Bushy, Heavy, Scut };
enum class AnimalEars { Pointed, Round, Long, None };

// Metres and degrees; the model's origin is on the ground under its hips, facing +Z.
struct AnimalShape {
  std::string id;           // "Moose": object names, level table
  std::string name;         // "MOOSE": what the briefing and the HUD call it
  bool biped = false;
  float hip_height = 1;     // ground to the top of the legs
  float body_length = 1, body_height = 0.5f, body_width = 0.4f;
  float chest = 1;          // the forequarters' bulk against the hindquarters'
  float back_slope = 0;     // degrees the back rises toward the shoulders (hyena); four legs only
  float belly = 0;          // how low the belly hangs, 0..1 of the body's height
  float leg_thickness = 0.1f;
  float leg_taper = 0.5f;   // shin against thigh
  AnimalFeet feet = AnimalFeet::Hoof;
  float neck_length = 0.5f, neck_pitch = 30;  // degrees above horizontal
  float neck_thickness = 0.4f;                // of the body's width
  float head_length = 0.4f, head_height = 0.25f;
  float muzzle = 0.5f;      // muzzle length, of the head's
  float muzzle_width = 0.6f;  // of the head's height
  float head_width = 1;       // of the round head's; above 1 flattens skull and snout into a wedge
  AnimalEars ears = AnimalEars::Pointed;
  float ear_length = 0.4f;  // of the head's height
  float tail_length = 0.3f, tail_thickness = 0.05f;
  AnimalTail tail = AnimalTail::Thin;
  AnimalAntlers antlers = AnimalAntlers::None;
  AnimalHorns horns = AnimalHorns::None;
  float horn_length = 0;    // antlers' or horns' reach, metres
  float hump = 0, mane = 0; // 0..1
  bool trunk = false, tusks = false, crest = false, plates = false, beak = false;
  // Colours and the patterns a hunter knows the kind by.
  tl::Color coat, under, accent, back, hoof, muzzle_color;
  bool pale_belly = false, rump_patch = false, spots = false, stripes = false, back_stripe = false;
};

// Any kind: a named one or one only the data file knows. An unknown kind reads as the first.
const AnimalShape& animal_shape(AnimalKind kind);
// The kind with this id, if the data file has it.
std::optional<AnimalKind> animal_kind_by_id(std::string_view id);

// Reads a kinds file (`name` stands for it in messages) and checks it: every named kind
// present, ids unique, each value in its range. The named kinds come first, in the enum's
// order. Throws tl::data::DataError ("file:line: reason") otherwise.
std::vector<AnimalShape> read_animal_kinds(std::string_view text, const std::string& name);
