// The player's settings file: written whole, read back, hand edits, broken files and the
// overrides of one run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings/PlayerSettings.h"

namespace tl {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named after the test, so tests cannot see each other's files.
// Settings::get() is one object shared by the whole process, hence the reset in TearDown.
class SettingsFileTest : public ::testing::Test {
 protected:
  // Clears what an earlier run left and creates nothing, so each test starts without a file or
  // even its parent directory. Saving therefore has to make the directory itself.
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    file = dir / "timberline" / "settings.toml";
  }
  void TearDown() override { Settings::get().reset(); }
  // The stream is a temporary, so the text is flushed and closed when the statement ends and a
  // load right after sees all of it. An existing file is overwritten.
  void write(const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
  // comparison.
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Bare names in whatever order the directory yields them, so callers compare a single entry or
  // count matches. The directory must exist, or the iterator throws.
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(file.parent_path())) out.push_back(e.path().filename());
    return out;
  }
  fs::path dir, file;
};

TEST_F(SettingsFileTest, RoundTripThroughTheFile) {
  PlayerSettings s;
  s.master_volume = 0.25f;
  s.effects_volume = 0;
  s.ambience_volume = 0.5f;
  s.hip_sensitivity = 2.5f;
  s.scope_sensitivity = 0.3f;
  s.invert_vertical = true;
  s.window_width = 1920;
  s.window_height = 1080;
  s.full_screen = true;
  s.frame_cap = 0;
  s.vsync = false;
  // bind returns a message only on refusal, so an empty result means the binding was accepted. The
  // space in "left ctrl" has to survive the file too.
  ASSERT_FALSE(s.bind("reload", "g"));
  ASSERT_FALSE(s.bind("thermal", "left ctrl"));
  std::string err;
  ASSERT_TRUE(save_settings(file, s, &err)) << err;
  // Written through a temporary file that is gone once the new file is in place.
  EXPECT_EQ(files(), std::vector<fs::path>{"settings.toml"});

  SettingsLoad back = load_settings(file);
  EXPECT_EQ(back.message, "");
  // Comparing the whole struct also catches a field that the writer or the reader forgets, as long
  // as its value above differs from the default.
  EXPECT_EQ(back.settings, s);
  EXPECT_NE(read(file).find("[keys]"), std::string::npos);
}

TEST_F(SettingsFileTest, HandEditsAreReadAndTheRestKeepsItsDefaults) {
  write("# mine\n[sound]\nmaster = 0.4   # quieter at night\n\n[look]\ninvert_vertical = true\n"
        "scope_sensitivity = 2\n\n[keys]\njump = \"J\"\n");
  SettingsLoad r = load_settings(file);
  EXPECT_EQ(r.message, "");
  EXPECT_FLOAT_EQ(r.settings.master_volume, 0.4f);
  EXPECT_TRUE(r.settings.invert_vertical);
  EXPECT_FLOAT_EQ(r.settings.scope_sensitivity, 2.0f);  // an integer where a number goes
  // Key names are lower-cased on reading, so J and j are the same key.
  EXPECT_EQ(r.settings.keys.at("jump"), "j");
  EXPECT_FLOAT_EQ(r.settings.effects_volume, PlayerSettings{}.effects_volume);
  EXPECT_EQ(r.settings.window_width, PlayerSettings{}.window_width);
  // A file read without complaint stays where it is; only a broken one is moved aside.
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(SettingsFileTest, ABrokenFileIsKeptAsideWithOneMessageAndDefaultsForWhatCannotBeRead) {
  struct Case {
    const char* name;
    const char* text;
    const char* message_part;
    bool other_values_kept;  // the readable value (effects = 0.5) survives
  };
  // In the first case the text does not parse, so its well-formed second line is lost too; in the
  // others a single entry is refused and effects stays 0.5. Reload clashes with forward's default
  // key although the file never mentions forward. The last width is 4294967296 + 1280: cut to 32
  // bits it would pass as 1280, so it has to be refused before any narrowing.
  const Case cases[] = {
      {"not toml", "[sound\nmaster = 0.5\n", "line 1", false},
      {"volume out of range", "[sound]\neffects = 0.5\nmaster = 3\n", "sound.master takes a number from 0 to 1", true},
      {"wrong kind", "[sound]\neffects = 0.5\nmaster = \"loud\"\n", "sound.master", true},
      {"unknown key", "[sound]\neffects = 0.5\nmastr = 0.2\n", "unknown setting sound.mastr", true},
      {"key conflict", "[sound]\neffects = 0.5\n[keys]\nreload = \"w\"\n", "already bound to forward", true},
      {"wrapping size", "[sound]\neffects = 0.5\n[display]\nwidth = 4294968576\n", "display.width", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also removes the file the previous case kept aside, so each case starts alone.
    fs::remove_all(dir);
    write(c.text);
    SettingsLoad r = load_settings(file);
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(r.message.find("kept as settings.toml.broken-"), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_FALSE(r.kept_aside.empty());
    EXPECT_EQ(read(r.kept_aside), c.text);  // nothing the player typed is lost
    // Holds in each case: master is either unreadable, refused or never set.
    EXPECT_FLOAT_EQ(r.settings.master_volume, PlayerSettings{}.master_volume);
    EXPECT_EQ(r.settings.keys, PlayerSettings::default_keys());
    EXPECT_FLOAT_EQ(r.settings.effects_volume, c.other_values_kept ? 0.5f : PlayerSettings{}.effects_volume);
  }
}

TEST_F(SettingsFileTest, RebindingToAKeyInUseIsRefused) {
  PlayerSettings s;
  struct Case {
    const char* action;
    const char* key;
    const char* reason;  // null: accepted
  };
  // Order matters, since all cases share one PlayerSettings. Reload starts on r, moves to g, and
  // only then can thermal take r.
  const Case cases[] = {
      {"reload", "w", "already bound to forward"},
      {"reload", "escape", "kept for the game"},
      {"reload", "", "needs a key"},
      {"dance", "k", "no action"},
      {"reload", "R", nullptr},  // its own key again, any case
      {"reload", "g", nullptr},
      {"thermal", "r", nullptr},  // free again after the move
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.key);
    // A copy of the whole map, to show that a refusal changes no binding at all.
    auto before = s.keys;
    auto msg = s.bind(c.action, c.key);
    if (c.reason) {
      ASSERT_TRUE(msg);
      EXPECT_NE(msg->find(c.reason), std::string::npos) << *msg;
      EXPECT_EQ(s.keys, before);
    } else {
      EXPECT_FALSE(msg) << *msg;
    }
  }
  EXPECT_EQ(s.action_for_key("g"), "reload");
  EXPECT_EQ(s.action_for_key("r"), "thermal");
}

TEST_F(SettingsFileTest, PanelChangesAreWrittenAtOnceAndOverridesWinForOneRunOnly) {
  write("[sound]\nmaster = 0.3\neffects = 0.7\n");
  ::setenv("TIMBERLINE_SOUND_EFFECTS", "0.2", 1);
  ::setenv("TIMBERLINE_SOUND_AMBIENCE", "0.1", 1);
  Settings& s = Settings::get();
  // Overrides are named section.name; privacy_url is not a setting and is passed over without a
  // complaint. The environment is read during this call, as its values still hold after the
  // variables are unset.
  auto lines = s.open(file, {{"sound.master", "0.9"}, {"sound.ambience", "0.6"}, {"privacy_url", "https://x"}});
  ::unsetenv("TIMBERLINE_SOUND_EFFECTS");
  ::unsetenv("TIMBERLINE_SOUND_AMBIENCE");
  EXPECT_TRUE(lines.empty());
  EXPECT_FLOAT_EQ(s.effective().master_volume, 0.9f);    // the command line
  EXPECT_FLOAT_EQ(s.effective().effects_volume, 0.2f);   // the environment
  EXPECT_FLOAT_EQ(s.effective().ambience_volume, 0.6f);  // the command line over the environment
  EXPECT_FLOAT_EQ(s.stored().master_volume, 0.3f);

  int rev = s.revision();
  // Writes the stored settings, not the effective ones, or this run's 0.9 and 0.2 would end up in
  // the file.
  ASSERT_FALSE(s.change("look.invert_vertical", "true"));
  EXPECT_GT(s.revision(), rev);
  EXPECT_TRUE(s.effective().invert_vertical);
  SettingsLoad on_disk = load_settings(file);
  EXPECT_TRUE(on_disk.settings.invert_vertical);
  EXPECT_FLOAT_EQ(on_disk.settings.master_volume, 0.3f);  // the override is not written
  EXPECT_FLOAT_EQ(on_disk.settings.effects_volume, 0.7f);

  // The player's own change of an overridden value wins from then on.
  ASSERT_FALSE(s.change("sound.master", "0.5"));
  EXPECT_FLOAT_EQ(s.effective().master_volume, 0.5f);
  EXPECT_FLOAT_EQ(load_settings(file).settings.master_volume, 0.5f);

  // 11 is outside 0 to 1, so a message comes back and 0.5 stays in force.
  auto refused = s.change("sound.master", "11");
  ASSERT_TRUE(refused);
  EXPECT_FLOAT_EQ(s.effective().master_volume, 0.5f);
  ASSERT_TRUE(s.bind("reload", "d"));
  EXPECT_EQ(s.effective().keys.at("reload"), "r");

  // The unusable override gives one line naming the setting, and the value falls back to the 0.5
  // saved above.
  auto bad = s.open(file, {{"sound.master", "loud"}});
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_NE(bad[0].find("sound.master"), std::string::npos);
  EXPECT_FLOAT_EQ(s.effective().master_volume, 0.5f);
}

TEST_F(SettingsFileTest, OpeningWritesTheFileWhenThereIsNoneOrItWasBroken) {
  Settings& s = Settings::get();
  // A missing file is a normal first start, not a problem to report, so no lines come back.
  EXPECT_TRUE(s.open(file, {}).empty());
  ASSERT_TRUE(fs::exists(file)) << "the first start leaves a file to edit";
  EXPECT_EQ(load_settings(file).settings, PlayerSettings{});

  write("[sound]\neffects = 0.5\nmaster = 7\n");
  // The broken file is set aside and a new one is written from what could be read: effects stays
  // 0.5, while master = 7 is out of range and returns to its default.
  auto lines = s.open(file, {});
  ASSERT_EQ(lines.size(), 1u);
  SettingsLoad again = load_settings(file);
  EXPECT_EQ(again.message, "") << "the file on disk is whole again";
  EXPECT_FLOAT_EQ(again.settings.effects_volume, 0.5f);
  EXPECT_FLOAT_EQ(again.settings.master_volume, PlayerSettings{}.master_volume);
  int broken = 0;
  // Each comparison adds 0 or 1, so this counts the copies set aside.
  for (auto& f : files()) broken += f.string().find(".broken-") != std::string::npos;
  EXPECT_EQ(broken, 1);
}

TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileAndNoLeftovers) {
  PlayerSettings s;
  s.master_volume = 0.5f;
  std::string err;
  ASSERT_TRUE(save_settings(file, s, &err));
  // A directory where the file's new version would go: the rename fails.
  fs::path blocked = dir / "blocked" / "settings.toml";
  // Makes settings.toml itself a directory with something in it, which a file cannot be renamed
  // over.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(save_settings(blocked, s, &err));
  EXPECT_NE(err.find("cannot write"), std::string::npos);
  // Only the blocking directory may be left, so the temporary file has to be removed after the
  // failed rename.
  for (auto& e : fs::directory_iterator(blocked.parent_path())) EXPECT_EQ(e.path().filename(), "settings.toml");
  EXPECT_FLOAT_EQ(load_settings(file).settings.master_volume, 0.5f);
}

}  // namespace
}  // namespace tl
