// The data-file reader: a modder's mistake must come back as "file:line: reason" naming
// the line to fix, and a good file must read back exactly what it says.
#include <gtest/gtest.h>

#include "content/common/DataFile.h"

using tl::data::DataError;
using tl::data::DataFile;
using tl::data::Entry;

namespace {

// Reads every [[rifle]] of `text` the way a loader would; returns the first error.
std::string first_error(const std::string& text) {
  // Parsing sits inside the same try as the reads, so a syntax error and a bad value both come
  // back as one message.
  try {
    DataFile f = DataFile::parse(text, "rifles.toml");
    f.each("rifle", [](Entry& e) {
      // The reads run in a fixed order and the first to throw ends the entry, so an entry with two
      // bad values reports the one read earlier.
      e.text("name");
      e.integer("price", 0, 100000);
      e.number("rate", 0.05f, 5);
      e.boolean_or("semi_auto", false);
      e.numbers("zoom", 1, 4, 1, 90);
      e.choice_or("sound", 0, {"bolt", "semi"});
      // An entry may leave out bars, as Ranger does, while a file without a single rifle is an
      // error.
      e.each("bars", [](Entry& b) { b.number("damage", 0, 100); });
    });
  } catch (const DataError& e) {
    return e.what();
  }
  // An empty string stands for a file read without error; the tests below rely on that.
  return {};
}

const char* kGood = R"(
[[rifle]]
name = "Ranger"
price = 0
rate = 0.8
zoom = [30, 15]

[[rifle]]
name = "Scout"
price = 500
rate = 1
semi_auto = true
zoom = [30, 15, 8]
sound = "semi"
bars = [{ damage = 38 }]
)";

}  // namespace

TEST(DataFile, GoodFileReadsBackWhatItSays) {
  EXPECT_EQ(first_error(kGood), "");
  // Parsed again because first_error hands back only the message, not the values.
  DataFile f = DataFile::parse(kGood, "rifles.toml");
  std::vector<std::string> names;
  std::vector<float> rates;
  std::vector<int> sounds;
  f.each("rifle", [&](Entry& e) {
    names.push_back(e.text("name"));
    e.integer("price", 0, 100000);
    rates.push_back(e.number("rate", 0.05f, 5));  // integer 1 reads as 1.0
    e.boolean_or("semi_auto", false);
    e.numbers("zoom", 1, 4, 1, 90);
    // The result is a position in the list: "semi" gives 1, and Ranger, which has no sound, gets
    // the default 0.
    sounds.push_back(e.choice_or("sound", 0, {"bolt", "semi"}));
    e.each("bars", [](Entry& b) { b.number("damage", 0, 100); });
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Ranger", "Scout"}));
  EXPECT_EQ(rates, (std::vector<float>{0.8f, 1.0f}));
  EXPECT_EQ(sounds, (std::vector<int>{0, 1}));
}

TEST(DataFile, BadEntryNamesItsFileLineAndReason) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  const std::string head = "[[rifle]]\nname = \"A\"\n";  // lines 1-2
  const Case cases[] = {
      {"missing key: the entry's header line", head + "rate = 1\nzoom = [30]\n", "rifles.toml:1: missing key 'price'"},
      {"wrong type", head + "price = \"free\"\nrate = 1\nzoom = [30]\n",
       "rifles.toml:3: 'price' must be an integer, not a text"},
      {"out of range", head + "price = -5\nrate = 1\nzoom = [30]\n", "rifles.toml:3: 'price' is -5, outside 0 to 100000"},
      {"number out of range", head + "price = 0\nrate = 9.5\nzoom = [30]\n",
       "rifles.toml:4: 'rate' is 9.5, outside 0.05 to 5"},
      {"unknown key (a typo)", head + "price = 0\nrate = 1\nzoom = [30]\nprize = 3\n", "rifles.toml:6: unknown key 'prize'"},
      {"list too long", head + "price = 0\nrate = 1\nzoom = [30, 20, 10, 5, 2]\n",
       "rifles.toml:5: 'zoom' has 5 numbers, wants 1 to 4"},
      {"list element out of range", head + "price = 0\nrate = 1\nzoom = [30,\n 200]\n",
       "rifles.toml:6: 'zoom' holds 200, outside 1 to 90"},
      {"not one of the names", head + "price = 0\nrate = 1\nzoom = [30]\nsound = \"pump\"\n",
       "rifles.toml:6: 'sound' is \"pump\", not one of bolt, semi"},
      {"bad key inside a nested table", head + "price = 0\nrate = 1\nzoom = [30]\nbars = [{ damage = 5, reload = 2 }]\n",
       "rifles.toml:6: unknown key 'reload'"},
      {"second entry reports its own line", std::string(kGood) + "\n[[rifle]]\nname = \"C\"\nprice = 1\nrate = 1\n",
       "rifles.toml:17: missing key 'zoom'"},
      {"syntax error", head + "price = = 3\n", "rifles.toml:3: "},
      {"no entries at all", "title = \"x\"\n", "rifles.toml:1: no [[rifle]] entries"},
      {"stray top-level key", std::string("speed = 3\n") + kGood, "rifles.toml:1: unknown key 'speed'"},
  };
  for (const Case& c : cases) {
    std::string got = first_error(c.text);
    // Only the start is compared, so the syntax case pins the file and line but leaves the
    // parser's wording free.
    EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.what << "\n got: " << got;
    EXPECT_FALSE(got.empty()) << c.what;
  }
}

TEST(DataFile, MissingFileIsAnErrorNotAnEmptyTable) {
  try {
    DataFile::load("/nonexistent/levels.toml");
    FAIL() << "a missing file loaded";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), "/nonexistent/levels.toml:0: no such file");
  }
}
