/*
 * Loads the animal kinds from animals.toml on first use and answers lookups from the table kept
 * after that. The text passes through read_animal_kinds, which has read_kind check and fill one
 * shape per entry, then puts the kinds the game names first, in a fixed order, and the others
 * behind them in file order. A kind's number is its index in that table, so the order of the file
 * does not change the numbers of the named kinds.
 */
#include "content/animals/AnimalKinds.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "content/common/DataFile.h"

namespace {

using tl::data::DataError;
using tl::data::Entry;

// The position here is the kind's number, from Moose at 0 to Rabbit at 16. Reordering the names
// would make existing AnimalKind values point to other animals.
constexpr const char* kNamed[kNamedAnimalKinds] = {"Moose",  "Bull",  "Deer",         "Crocodile", "Brontosaurus", "Cheetah",
                                                   "Gazelle", "Bear",  "Gastornis",    "Hippopotamus", "Wolf",      "Tyrannosaurus",
                                                   "Elephant", "Parasaur", "Stegosaurus", "Hyena", "Rabbit"};

// Turns two hex digits per channel into 0 to 1, with alpha fixed at 1: "#a07040" gives 160, 112
// and 64 over 255, or about 0.63, 0.44 and 0.25.
tl::Color colour(Entry& e, std::string_view key) {
  std::string s = e.text(key);
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = s.size() == 7 && s[0] == '#';
  int v[6] = {};
  // The length was checked first, so a short text is never indexed; the loop ends at the first
  // character that is not a hex digit.
  for (size_t i = 1; ok && i < 7; ++i) ok = (v[i - 1] = hex(s[i])) >= 0;
  if (!ok) e.fail(key, "'" + std::string(key) + "' must be a colour like \"#a07040\", not \"" + s + "\"");
  return {static_cast<float>(v[0] * 16 + v[1]) / 255.0f, static_cast<float>(v[2] * 16 + v[3]) / 255.0f,
          static_cast<float>(v[4] * 16 + v[5]) / 255.0f, 1};
}

// The index of the matching word is cast straight to the enum, so the names must be listed in the
// order of the enum's values.
template <class E>
E pick(Entry& e, std::string_view key, E fallback, const std::vector<std::string_view>& names) {
  return static_cast<E>(e.choice_or(key, static_cast<int>(fallback), names));
}

// Keys read with an '_or' call may be left out and then take the default given before the limits;
// the plain calls have no default to fall back on.
AnimalShape read_kind(Entry& e) {
  AnimalShape a;
  a.id = e.text("id");
  if (a.id.empty() || a.id.find_first_of("/ \t") != std::string::npos) e.fail("id", "'id' must be one word, not \"" + a.id + "\"");
  a.name = e.text("name");
  a.biped = e.boolean_or("biped", false);
  a.hip_height = e.number("hip_height", 0.02f, 20);
  a.body_length = e.number("body_length", 0.05f, 40);
  a.body_height = e.number("body_height", 0.02f, 20);
  a.body_width = e.number("body_width", 0.02f, 20);
  a.chest = e.number_or("chest", 1, 0.4f, 2);
  a.belly = e.number_or("belly", 0, 0, 1);
  a.back_slope = e.number_or("back_slope", 0, -15, 15);
  if (a.biped && a.back_slope != 0) e.fail("back_slope", "'back_slope' is for four-legged kinds; two-legged ones lean by themselves");
  a.leg_thickness = e.number("leg_thickness", 0.005f, 5);
  a.leg_taper = e.number_or("leg_taper", 0.5f, 0.1f, 1);
  a.feet = pick(e, "feet", AnimalFeet::Hoof, {"hoof", "paw", "pad", "claw"});
  a.neck_length = e.number("neck_length", 0, 20);
  a.neck_pitch = e.number("neck_pitch", -30, 90);
  a.neck_thickness = e.number_or("neck_thickness", 0.4f, 0.1f, 1.5f);
  a.head_length = e.number("head_length", 0.02f, 5);
  a.head_height = e.number("head_height", 0.02f, 5);
  a.muzzle = e.number_or("muzzle", 0.5f, 0, 1);
  a.muzzle_width = e.number_or("muzzle_width", 0.6f, 0.1f, 1.5f);
  a.head_width = e.number_or("head_width", 1, 0.5f, 4);
  a.ears = pick(e, "ears", AnimalEars::Pointed, {"pointed", "round", "long", "none"});
  a.ear_length = e.number_or("ear_length", 0.4f, 0, 4);
  a.tail_length = e.number("tail_length", 0, 40);
  a.tail_thickness = e.number("tail_thickness", 0.005f, 5);
  a.tail = pick(e, "tail", AnimalTail::Thin, {"thin", "tuft", "bushy", "heavy", "scut"});
  a.antlers = pick(e, "antlers", AnimalAntlers::None, {"none", "branched", "palmate"});
  a.horns = pick(e, "horns", AnimalHorns::None, {"none", "curved", "swept", "short"});
  a.horn_length = e.number_or("horn_length", 0, 0, 5);
  // The length defaults to 0, so an entry that names antlers or horns has to give one as well.
  if ((a.antlers != AnimalAntlers::None || a.horns != AnimalHorns::None) && a.horn_length <= 0)
    e.fail("horn_length", "antlers and horns need a 'horn_length' above 0");
  a.hump = e.number_or("hump", 0, 0, 1);
  a.mane = e.number_or("mane", 0, 0, 1);
  a.trunk = e.boolean_or("trunk", false);
  a.tusks = e.boolean_or("tusks", false);
  a.crest = e.boolean_or("crest", false);
  a.plates = e.boolean_or("plates", false);
  a.beak = e.boolean_or("beak", false);
  a.coat = colour(e, "coat");
  a.under = colour(e, "under");
  a.accent = colour(e, "accent");
  // Derived from the coat when not given, so the coat must be read before this line. A coat red of
  // 0.63 gives a back red of 0.50.
  a.back = e.has("back") ? colour(e, "back") : tl::Color{a.coat.r * 0.8f, a.coat.g * 0.8f, a.coat.b * 0.8f, 1};
  a.hoof = e.has("hoof") ? colour(e, "hoof") : tl::Color{0.12f, 0.1f, 0.09f, 1};
  a.muzzle_color = e.has("muzzle_color") ? colour(e, "muzzle_color") : tl::Color{a.coat.r * 0.6f, a.coat.g * 0.6f, a.coat.b * 0.6f, 1};
  a.pale_belly = e.boolean_or("pale_belly", false);
  a.rump_patch = e.boolean_or("rump_patch", false);
  a.spots = e.boolean_or("spots", false);
  a.stripes = e.boolean_or("stripes", false);
  a.back_stripe = e.boolean_or("back_stripe", false);
  return a;
}

struct Table {
  std::vector<AnimalShape> kinds;
};

// Concurrent first callers wait for a single load. If loading throws, the flag stays unset and the
// next call tries again. Nothing changes the table afterwards, so references into it stay valid.
const Table& table() {
  static Table t;
  static std::once_flag once;
  std::call_once(once, [] {
    auto path = tl::data::content_dir() / "animals.toml";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path.string() + ": cannot read the animal kinds");
    std::stringstream text;
    text << in.rdbuf();
    t.kinds = read_animal_kinds(text.str(), path.string());
  });
  return t;
}

}  // namespace

std::vector<AnimalShape> read_animal_kinds(std::string_view text, const std::string& name) {
  tl::data::DataFile f = tl::data::DataFile::parse(text, name);
  std::vector<AnimalShape> all;
  std::vector<int> lines;
  f.each("animal", [&](Entry& e) {
    AnimalShape a = read_kind(e);
    // Only the kinds read so far are compared, so the complaint falls on the later of two equal
    // ids.
    for (const AnimalShape& b : all)
      if (b.id == a.id) e.fail("id", "a second kind with the id \"" + a.id + "\"");
    all.push_back(std::move(a));
    lines.push_back(e.line());
  });
  std::vector<AnimalShape> out;
  std::vector<bool> taken(all.size(), false);
  // If the file lists Wolf, an unnamed Fox and then Moose among the rest, Moose still becomes 0
  // and Wolf 10, while Fox lands at 17 or later.
  for (const char* id : kNamed) {
    size_t i = 0;
    while (i < all.size() && all[i].id != id) ++i;
    if (i == all.size()) throw DataError(name + ":1: the kind \"" + id + "\" is missing; the game names it");
    out.push_back(all[i]);
    taken[i] = true;
  }
  for (size_t i = 0; i < all.size(); ++i)
    if (!taken[i]) out.push_back(all[i]);
  return out;
}

int animal_kind_count() { return static_cast<int>(table().kinds.size()); }

const AnimalShape& animal_shape(AnimalKind kind) {
  const auto& k = table().kinds;
  // A negative value turns into a huge unsigned one, so a single comparison catches both ends and
  // falls back to kind 0. That entry exists, because loading fails when a named kind is missing.
  auto i = static_cast<size_t>(kind);
  return k[i < k.size() ? i : 0];
}

// Compares exactly, including upper and lower case, and returns nothing for an unknown id, where
// animal_shape would fall back to the first kind.
std::optional<AnimalKind> animal_kind_by_id(std::string_view id) {
  const auto& k = table().kinds;
  for (size_t i = 0; i < k.size(); ++i)
    if (k[i].id == id) return static_cast<AnimalKind>(i);
  return std::nullopt;
}
