// The animal kinds file: the shipped one reads, a new kind is one entry, and a bad entry
// is refused with its file, line and reason.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "content/animals/AnimalKinds.h"
#include "content/common/DataFile.h"

namespace {

// The text of the shipped animals file is read whole, then passed to read_animal_kinds as it is,
// with an entry added, or with one line spoilt. Good text must give the kinds in file order, and
// bad text must throw a DataError that names the file, the line and the reason. Since the edits
// are made on a string in memory, the shipped file is never changed. The spoilt cases work out the
// expected line from the place of the edit, so they hold when the file grows.
std::string shipped() {
  std::ifstream in(std::string(TL_SOURCE_DIR) + "/content/data/animals.toml");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines count from 1, so the result is one more than the newlines before the offset: in "a\nb",
// offset 0 gives 1 and offset 2 gives 2. The offset must not be past the end of the text.
int line_at(const std::string& text, size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(AnimalKinds, ShippedFileHoldsTheNamedKindsInTheirOrderAndMore) {
  std::vector<AnimalShape> kinds = read_animal_kinds(shipped(), "animals.toml");
  ASSERT_GT(kinds.size(), static_cast<size_t>(kNamedAnimalKinds));
  // The enum value is used as the index into the list, so the named kinds must stand in the file
  // in the enum's order, ahead of kinds only the file knows.
  EXPECT_EQ(kinds[static_cast<size_t>(AnimalKind::Moose)].id, "Moose");
  EXPECT_EQ(kinds[static_cast<size_t>(AnimalKind::Rabbit)].id, "Rabbit");
  EXPECT_EQ(kinds[static_cast<size_t>(AnimalKind::Stegosaurus)].name, "DINOSAUR");
  EXPECT_EQ(animal_kind_count(), static_cast<int>(kinds.size()));
  auto dog = animal_kind_by_id("Dog");
  ASSERT_TRUE(dog) << "a kind only the file knows";
  EXPECT_GE(static_cast<int>(*dog), kNamedAnimalKinds);
  EXPECT_EQ(animal_shape(*dog).name, "DOG");
  EXPECT_FALSE(animal_kind_by_id("Unicorn"));
}

TEST(AnimalKinds, AnEntryAddedAtTheEndIsANewKind) {
  // leg_taper is left out on purpose, so that the check for 0.5 below reads a default.
  std::string text = shipped() + "\n[[animal]]\nid = \"Boar\"\nname = \"BOAR\"\nhip_height = 0.5\nbody_length = 1.2\n"
                                 "body_height = 0.6\nbody_width = 0.45\nleg_thickness = 0.09\nneck_length = 0.2\nneck_pitch = 5\n"
                                 "head_length = 0.4\nhead_height = 0.3\ntail_length = 0.2\ntail_thickness = 0.03\n"
                                 "tusks = true\ncoat = \"#3a2e26\"\nunder = \"#4a3e34\"\naccent = \"#e8e0d0\"\n";
  std::vector<AnimalShape> kinds = read_animal_kinds(text, "animals.toml");
  EXPECT_EQ(kinds.back().id, "Boar");
  EXPECT_TRUE(kinds.back().tusks);
  EXPECT_FLOAT_EQ(kinds.back().leg_taper, 0.5f) << "keys left out take their defaults";
}

// A new kind at the end of the shipped file with one line made bad, or the shipped file
// with one line changed.
struct BadEntry {
  // Used twice: in the failure text when the entry is accepted, and, with its spaces replaced, as
  // the test's name.
  const char* what;
  const char* replace;  // a line of the shipped file, or null: append a kind whose last line is `with`
  const char* with;
  const char* reason;   // part of the message after "file:line: "
  bool line_of_value;   // the message names the changed line (else line 1: the whole file)
};

// Holds a complete entry and ends with a newline, so the bad line added after it stands alone and
// is the only thing wrong.
const char* kNewKind =
    "\n[[animal]]\nid = \"Boar\"\nname = \"BOAR\"\nhip_height = 0.5\nbody_length = 1.2\nbody_height = 0.6\nbody_width = 0.45\n"
    "leg_thickness = 0.09\nneck_length = 0.2\nneck_pitch = 5\nhead_length = 0.4\nhead_height = 0.3\ntail_length = 0.2\n"
    "tail_thickness = 0.03\ncoat = \"#3a2e26\"\nunder = \"#4a3e34\"\naccent = \"#e8e0d0\"\n";

class AnimalKindsBad : public ::testing::TestWithParam<BadEntry> {};

TEST_P(AnimalKindsBad, NamesFileLineAndReason) {
  const BadEntry& c = GetParam();
  std::string text = shipped();
  size_t at = 0;
  if (c.replace) {
    // Only the first match is replaced, so the text must pick out the intended entry.
    at = text.find(c.replace);
    ASSERT_NE(at, std::string::npos) << c.replace;
    text.replace(at, std::string(c.replace).size(), c.with);
  } else {
    text += kNewKind;
    // Taken before the bad line is added, so it points at the start of that line. When two lines
    // are added, as with the horns, the first is the one the message must name: horn_length, not
    // horns.
    at = text.size();
    text += std::string(c.with) + "\n";
  }
  int line = c.line_of_value ? line_at(text, at) : 1;
  try {
    read_animal_kinds(text, "animals.toml");
    FAIL() << c.what << " was accepted";
  } catch (const tl::data::DataError& e) {
    std::string msg = e.what();
    EXPECT_EQ(msg.rfind("animals.toml:" + std::to_string(line) + ": ", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.reason), std::string::npos) << msg;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimalKindsBad,
    ::testing::Values(BadEntry{"a colour that is not one", nullptr, "back = \"brown\"", "must be a colour", true},
                      BadEntry{"a height below the ground", nullptr, "belly = -1", "outside", true},
                      BadEntry{"a misspelt key", nullptr, "leg_tapr = 0.5", "unknown key", true},
                      BadEntry{"feet of no known kind", nullptr, "feet = \"fins\"", "feet", true},
                      BadEntry{"horns with no reach", nullptr, "horn_length = 0\nhorns = \"short\"", "horn_length", true},
                      BadEntry{"two kinds with one id", "id = \"Bull\"", "id = \"Moose\"", "a second kind", true},
                      BadEntry{"a kind the game names gone", "id = \"Rabbit\"", "id = \"Hare\"", "\"Rabbit\" is missing", false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "a misspelt key" becomes
      // "a_misspelt_key".
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
