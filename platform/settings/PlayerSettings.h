#pragma once
// The player's own settings: sound, look, keys and display. They live in
// $XDG_CONFIG_HOME/timberline/settings.toml (~/.config/timberline/settings.toml), written whole
// to a temporary file and renamed over the old one, so a crash never leaves half a file.
// The command line (--set sound.master=0.5) and the environment (TIMBERLINE_SOUND_MASTER=0.5)
// override a value for one run without writing it.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

struct PlayerSettings {
  // Sound, 0 to 1. Ambience is the looping background (wind, music); effects are the rest.
  float master_volume = 1;
  float effects_volume = 1;
  float ambience_volume = 0.8f;
  // Look speed multipliers, 0.1 to 5: without the scope and through it.
  float hip_sensitivity = 1;
  float scope_sensitivity = 0.6f;
  bool invert_vertical = false;
  // Display.
  int window_width = 1280, window_height = 720;
  bool full_screen = false;
  int frame_cap = 60;  // frames per second, 0 for no cap of our own
  bool vsync = true;
  // Action name -> key name as the window reports it ("r", "left shift", "f11").
  std::map<std::string, std::string> keys = default_keys();

  static std::map<std::string, std::string> default_keys();
  // The actions a key can be bound to, in the order the settings panel lists them.
  static const std::vector<std::string>& actions();
  // Frame caps the panel steps through.
  static const std::vector<int>& frame_caps();

  // Keys are "section.name" as in the file: "sound.master", "look.invert_vertical",
  // "display.width", "keys.reload" ... Returns a one-line reason and changes nothing when the
  // key is unknown or the value does not fit.
  std::optional<std::string> set(std::string_view key, std::string_view value);
  std::optional<std::string> get(std::string_view key) const;
  static std::vector<std::string> setting_keys();

  // Binds `key` to `action`; refused (with the reason) when another action has that key, the
  // key is kept for the game (Escape is the back key) or the action is unknown.
  std::optional<std::string> bind(std::string_view action, std::string_view key);
  // The action bound to a key, or empty.
  std::string action_for_key(std::string_view key) const;

  bool operator==(const PlayerSettings&) const = default;
};

// The file.
struct SettingsLoad {
  PlayerSettings settings;
  std::string message;               // one line saying what was wrong, empty when the file was fine or absent
  std::filesystem::path kept_aside;  // where the unreadable file went
};

std::filesystem::path default_settings_file();
// A missing file gives the defaults and no message. A file that is not TOML, or holds a value
// that does not fit, is moved aside (settings.toml.broken-<time>) so nothing the player typed
// is lost when the game next writes; the values that could be read are kept.
SettingsLoad load_settings(const std::filesystem::path& file);
bool save_settings(const std::filesystem::path& file, const PlayerSettings& s, std::string* error);
std::string settings_toml(const PlayerSettings& s);

// The settings of this run: what the file says (changed by the settings panel and written
// back at once), with the overrides of this run on top. Everything that uses a setting
// reads `effective()`; `revision()` changes whenever it may have changed.
class Settings {
 public:
  static Settings& get();

  // Reads the file (empty path: no file, the defaults) and applies TIMBERLINE_* and the
  // given --set pairs. Returns the lines to tell the player (a broken file, refused values).
  std::vector<std::string> open(const std::filesystem::path& file,
                                const std::vector<std::pair<std::string, std::string>>& overrides);
  const PlayerSettings& effective() const { return effective_; }
  const PlayerSettings& stored() const { return stored_; }
  int revision() const { return revision_; }
  const std::filesystem::path& file() const { return file_; }

  // The player's change from the panel: takes effect at once, is written to the file and
  // drops any override of the same key for the rest of the run.
  std::optional<std::string> change(std::string_view key, std::string_view value);
  std::optional<std::string> bind(std::string_view action, std::string_view key);
  // Back to the defaults, as a fresh install (tests).
  void reset();

 private:
  void rebuild();
  bool write(std::string* error);
  PlayerSettings stored_, effective_;
  std::vector<std::pair<std::string, std::string>> overrides_;
  std::filesystem::path file_;
  int revision_ = 0;
};

// Whether `key` (a --set key) names a player setting.
bool is_player_setting(std::string_view key);

}  // namespace tl
