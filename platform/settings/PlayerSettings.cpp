/*
 * Converts setting text to checked fields and back, and carries those fields between a TOML file,
 * this run's overrides and the callers. Values from the file, the environment, the command line
 * and the panel all pass through PlayerSettings::set, which uses the kEntries table for ranges and
 * fields and hands "keys." names to bind. Settings holds two copies: stored_, which is what gets
 * written, and effective_, which rebuild derives from stored_ plus overrides_. Settings::open has
 * to run before a change can reach the disk, because without a path write does nothing and reports
 * success.
 */
#include "platform/settings/PlayerSettings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace tl {

namespace {

// Picks the parser, the range and the refusal text in set. Width, Height and FrameCap share the
// whole-number path but differ in range, and FrameCap alone accepts a value outside its range,
// namely 0.
enum class Kind { Volume, Sensitivity, Bool, Width, Height, FrameCap };

// Exactly one of the three member pointers is set, and it must suit the kind: f for Volume and
// Sensitivity, b for Bool, i for the rest. set follows the pointer without testing it, and get
// takes i when f and b are null.
struct Entry {
  const char* key;
  Kind kind;
  float PlayerSettings::*f = nullptr;
  bool PlayerSettings::*b = nullptr;
  int PlayerSettings::*i = nullptr;
};

// Entries of one section must stay together. settings_toml starts a new [section] whenever the
// prefix changes, so a split section would be written twice, and TOML rejects a table defined
// twice.
const Entry kEntries[] = {
    {"sound.master", Kind::Volume, &PlayerSettings::master_volume},
    {"sound.effects", Kind::Volume, &PlayerSettings::effects_volume},
    {"sound.ambience", Kind::Volume, &PlayerSettings::ambience_volume},
    {"look.hip_sensitivity", Kind::Sensitivity, &PlayerSettings::hip_sensitivity},
    {"look.scope_sensitivity", Kind::Sensitivity, &PlayerSettings::scope_sensitivity},
    {"look.invert_vertical", Kind::Bool, nullptr, &PlayerSettings::invert_vertical},
    {"display.width", Kind::Width, nullptr, nullptr, &PlayerSettings::window_width},
    {"display.height", Kind::Height, nullptr, nullptr, &PlayerSettings::window_height},
    {"display.full_screen", Kind::Bool, nullptr, &PlayerSettings::full_screen},
    {"display.frame_cap", Kind::FrameCap, nullptr, nullptr, &PlayerSettings::frame_cap},
    {"display.vsync", Kind::Bool, nullptr, &PlayerSettings::vsync},
};

// Returns a pointer into the static table, so it stays valid for the whole run. Names under
// "keys." are not in the table and give null; callers handle them separately.
const Entry* find_entry(std::string_view key) {
  for (const Entry& e : kEntries)
    if (key == e.key) return &e;
  return nullptr;
}

// Keys the game keeps for itself: the back key, and the ones that type into text fields.
// The arrows always move and F3 shows the frame time.
bool reserved_key(std::string_view k) {
  // The comparison is exact and in lower case, so bind lowers the name first; "Escape" is caught
  // only as "escape".
  return k == "escape" || k == "ac back" || k == "return" || k == "backspace" || k == "up" || k == "down" ||
         k == "left" || k == "right" || k == "f3";
}

// These ranges are repeated as numbers in set. Change both together, or a refusal will quote
// limits that are not the ones applied.
std::string what_it_takes(Kind k) {
  switch (k) {
    case Kind::Volume: return "a number from 0 to 1";
    case Kind::Sensitivity: return "a number from 0.1 to 5";
    case Kind::Bool: return "true or false";
    case Kind::Width: return "a whole number of pixels from 640 to 7680";
    case Kind::Height: return "a whole number of pixels from 360 to 4320";
    case Kind::FrameCap: return "a whole number of frames per second from 20 to 1000, or 0 for none";
  }
  return {};
}

std::optional<double> number(std::string_view v) {
  std::string s(v);
  std::istringstream in(s);
  double d = 0;
  // The eof test demands that the number uses up the whole text: "0.5" passes, while "0.5x" and
  // "0.5 " are refused. Empty text fails at the extraction.
  if (!(in >> d) || !in.eof() || !std::isfinite(d)) return std::nullopt;
  return d;
}

// Stricter than number: from_chars takes no leading space or plus sign, and the end check refuses
// "60.0" because parsing stops at the point. A value too large for long long comes back as an
// error, not a wrapped number.
std::optional<long long> whole(std::string_view v) {
  long long n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// Six significant digits hide the rounding of a float widened to double: 0.8f prints as "0.8", not
// 0.800000012.
std::string format_float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

// Local time to the second, used in file names. Two calls within one second give the same text,
// which is why load_settings also has a counter.
std::string stamp() {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// A value read from the file as the text --set would take, so both go through one check.
std::optional<std::string> as_text(const toml::node& n) {
  if (auto v = n.as_boolean()) return v->get() ? "true" : "false";
  if (auto v = n.as_integer()) return std::to_string(v->get());
  if (auto v = n.as_floating_point()) {
    std::ostringstream o;
    // Seventeen digits bring a double back unchanged, so the range check sees what the file holds.
    // With the default six, 1.0000001 would turn into "1" and pass as a volume. A whole float such
    // as 1280.0 prints as "1280" and is therefore accepted for a width.
    o.precision(17);
    o << v->get();
    return o.str();
  }
  if (auto v = n.as_string()) return v->get();
  // Arrays, nested tables, dates and times have no text form here; load_settings reports them as
  // the wrong kind.
  return std::nullopt;
}

}  // namespace

// Holds the same ten actions as actions(), each with a different key. An action added only there
// starts without a key; one added only here can be neither rebound nor written to the file.
std::map<std::string, std::string> PlayerSettings::default_keys() {
  return {{"forward", "w"},     {"back", "s"},           {"left", "a"},        {"right", "d"},
          {"jump", "space"},    {"reload", "r"},         {"hold_breath", "left shift"},
          {"zoom", "e"},        {"thermal", "t"},        {"full_screen", "f11"}};
}

const std::vector<std::string>& PlayerSettings::actions() {
  static const std::vector<std::string> a{"forward",     "back", "left",    "right",      "jump",
                                          "reload",      "zoom", "thermal", "hold_breath", "full_screen"};
  return a;
}

// Each value has to pass the FrameCap check in set, so 20 to 1000, or 0 for no cap.
const std::vector<int>& PlayerSettings::frame_caps() {
  static const std::vector<int> c{30, 60, 90, 120, 144, 240, 0};
  return c;
}

// Settings::open walks this list to look for environment variables, so a new table entry or action
// gains its variable without further code.
std::vector<std::string> PlayerSettings::setting_keys() {
  std::vector<std::string> out;
  for (const Entry& e : kEntries) out.emplace_back(e.key);
  for (const std::string& a : actions()) out.push_back("keys." + a);
  return out;
}

bool is_player_setting(std::string_view key) {
  if (find_entry(key)) return true;
  // A key shorter than five characters is fine here, since substr clips the length. Once the
  // prefix matches, substr(5) is in range too, and for a bare "keys." it is empty and matches no
  // action.
  if (key.substr(0, 5) != "keys.") return false;
  auto& a = PlayerSettings::actions();
  return std::find(a.begin(), a.end(), key.substr(5)) != a.end();
}

std::optional<std::string> PlayerSettings::set(std::string_view key, std::string_view value) {
  if (key.substr(0, 5) == "keys.") return bind(key.substr(5), value);
  const Entry* e = find_entry(key);
  if (!e) return "unknown setting \"" + std::string(key) + "\"";
  // Captures e by reference and reads e->kind, so it may be called only after the null check
  // above.
  auto refuse = [&] {
    return std::string(key) + " takes " + what_it_takes(e->kind) + ", not \"" + std::string(value) + "\"";
  };
  switch (e->kind) {
    case Kind::Volume:
    case Kind::Sensitivity: {
      auto d = number(value);
      double lo = e->kind == Kind::Volume ? 0 : 0.1, hi = e->kind == Kind::Volume ? 1 : 5;
      if (!d || *d < lo || *d > hi) return refuse();
      this->*(e->f) = static_cast<float>(*d);
      return std::nullopt;
    }
    case Kind::Bool:
      if (value == "true") this->*(e->b) = true;
      else if (value == "false") this->*(e->b) = false;
      else return refuse();
      return std::nullopt;
    case Kind::Width:
    case Kind::Height:
    case Kind::FrameCap: {
      auto n = whole(value);
      long long lo = e->kind == Kind::Width ? 640 : e->kind == Kind::Height ? 360 : 20;
      long long hi = e->kind == Kind::Width ? 7680 : e->kind == Kind::Height ? 4320 : 1000;
      // The range is tested on the long long before the cast to int, so a huge number is refused
      // instead of being cut down to something that fits. For a frame cap, 0 passes through the
      // exception, while 10 is below 20 and is refused.
      if (!n || ((*n < lo || *n > hi) && !(e->kind == Kind::FrameCap && *n == 0))) return refuse();
      this->*(e->i) = static_cast<int>(*n);
      return std::nullopt;
    }
  }
  return refuse();
}

// Gives the text form that set accepts. An action without a key returns nothing, as happens in
// effective_ when an override has taken its key.
std::optional<std::string> PlayerSettings::get(std::string_view key) const {
  if (key.substr(0, 5) == "keys.") {
    auto it = keys.find(std::string(key.substr(5)));
    if (it == keys.end()) return std::nullopt;
    return it->second;
  }
  const Entry* e = find_entry(key);
  if (!e) return std::nullopt;
  if (e->f) return format_float(this->*(e->f));
  if (e->b) return this->*(e->b) ? "true" : "false";
  return std::to_string(this->*(e->i));
}

std::optional<std::string> PlayerSettings::bind(std::string_view action, std::string_view key) {
  auto& a = actions();
  if (std::find(a.begin(), a.end(), action) == a.end()) return "no action \"" + std::string(action) + "\" to bind";
  std::string k(key);
  std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (k.empty()) return "keys." + std::string(action) + " needs a key";
  if (reserved_key(k)) return "\"" + k + "\" is kept for the game and cannot be bound";
  // Keeps one action per key, on which action_for_key relies. The action's own binding is skipped,
  // so setting the same key again succeeds. With the defaults, binding "back" to "w" is refused
  // until "forward" has moved to another key.
  for (auto& [other, bound] : keys)
    if (bound == k && other != action) return "\"" + k + "\" is already bound to " + other;
  keys[std::string(action)] = k;
  return std::nullopt;
}

std::string PlayerSettings::action_for_key(std::string_view key) const {
  for (auto& [action, bound] : keys)
    if (bound == key) return action;
  return {};
}

// ---- The file

std::filesystem::path default_settings_file() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME. With neither usable the
  // path is empty, which loading treats as the defaults and Settings::write as nothing to do.
  if (xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
  else return {};
  return base / "timberline" / "settings.toml";
}

std::string settings_toml(const PlayerSettings& s) {
  std::ostringstream out;
  out << "# Timberline's settings. The game writes this file when a setting changes in its\n"
         "# settings panel; edits made here are read at the next start.\n";
  std::string section;
  for (const Entry& e : kEntries) {
    std::string_view key(e.key);
    size_t dot = key.find('.');
    // Opens a section when the part before the dot changes: "sound.effects" continues [sound], and
    // "look.hip_sensitivity" starts [look].
    if (key.substr(0, dot) != section) {
      section = std::string(key.substr(0, dot));
      out << "\n[" << section << "]\n";
    }
    out << key.substr(dot + 1) << " = ";
    if (e.f) {
      std::string v = format_float(s.*(e.f));
      // Keeps a whole value a TOML float: 1 is printed as "1" and written as "1.0". Text with a
      // point or an exponent already is one.
      if (v.find_first_of(".e") == std::string::npos) v += ".0";
      out << v;
    } else if (e.b) {
      out << (s.*(e.b) ? "true" : "false");
    } else {
      out << s.*(e.i);
    }
    out << "\n";
  }
  out << "\n[keys]\n";
  // Actions without a key are left out. Streaming through toml::value adds the quotes and escapes,
  // so a key name such as a backslash stays valid TOML.
  for (const std::string& action : PlayerSettings::actions())
    if (auto it = s.keys.find(action); it != s.keys.end()) out << action << " = " << toml::value<std::string>(it->second) << "\n";
  return out.str();
}

bool save_settings(const std::filesystem::path& file, const PlayerSettings& s, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = "cannot write " + file.string() + ": " + why;
    return false;
  };
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return fail(ec.message());
  std::filesystem::path tmp = file;
  // The temporary file sits in the same directory so that the rename stays within one file system
  // and replaces the old file in one step. The process id keeps two running games from writing to
  // the same temporary file.
  tmp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create " + tmp.string());
    out << settings_toml(s);
    // Small output can sit in the stream's buffer, so an error such as a full disk may show only
    // at the flush. Without it the check below could pass and a short file would replace the good
    // one.
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      return fail("the write did not finish");
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // A separate error code, so that removing the temporary file does not overwrite the rename's
    // error, which is reported next.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return fail(ec.message());
  }
  return true;
}

// Problems are collected rather than ending the load: each bad entry leaves its default in place
// and the rest still apply. A syntax error gives the defaults for everything and a single problem.
SettingsLoad load_settings(const std::filesystem::path& file) {
  SettingsLoad r;
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return r;
  std::vector<std::string> problems;
  try {
    toml::table root = toml::parse_file(file.string());
    for (auto& [section, node] : root) {
      const toml::table* t = node.as_table();
      if (!t) {
        problems.push_back("\"" + std::string(section.str()) + "\" is not a [section]");
        continue;
      }
      for (auto& [name, value] : *t) {
        std::string key = std::string(section.str()) + "." + std::string(name.str());
        int line = static_cast<int>(value.source().begin.line);
        std::string where = "line " + std::to_string(line) + ": ";
        if (!is_player_setting(key)) {
          problems.push_back(where + "unknown setting " + key);
          continue;
        }
        auto text = as_text(value);
        if (!text) {
          problems.push_back(where + key + " has a value of the wrong kind");
          continue;
        }
        if (auto msg = r.settings.set(key, *text)) problems.push_back(where + *msg);
      }
    }
  } catch (const toml::parse_error& e) {
    r.settings = PlayerSettings{};
    problems.clear();
    problems.push_back("line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  if (problems.empty()) return r;
  std::filesystem::path aside = file;
  aside += ".broken-" + stamp();
  // Looks for a free name, because a rename would replace an earlier broken file. A second one
  // within the same second gets "-2" at the end.
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = file;
    aside += ".broken-" + stamp() + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, ec);
  if (!ec) r.kept_aside = aside;
  // Quotes only the first problem and counts the others: three problems read as the first plus
  // "(and 2 more)". ec still holds the result of the rename and selects the ending.
  r.message = file.string() + " " + problems.front() +
              (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "") +
              "; the defaults stand in for what could not be read" +
              (ec ? std::string(" (could not move the file aside: ") + ec.message() + ")"
                  : "; the file was kept as " + aside.filename().string());
  return r;
}

// ---- This run's settings

Settings& Settings::get() {
  static Settings s;
  return s;
}

std::vector<std::string> Settings::open(const std::filesystem::path& file,
                                        const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> lines;
  file_ = file;
  SettingsLoad load = load_settings(file);
  if (!load.message.empty()) lines.push_back(load.message);
  stored_ = load.settings;
  overrides_.clear();
  // A player who looks for the file finds it, with every setting spelt out; after a broken
  // file, with what could be read of it.
  std::error_code ec;
  // A broken file that was moved aside no longer exists, so a fresh one is written here. If the
  // move failed, the file is still there and this step leaves it alone.
  if (!file.empty() && !std::filesystem::exists(file, ec)) {
    std::string err;
    if (!save_settings(file, stored_, &err)) lines.push_back(err);
  }
  // The environment first, then the command line, so the command line wins.
  for (const std::string& key : PlayerSettings::setting_keys()) {
    std::string name = "TIMBERLINE_";
    for (char c : key) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "keys.hold_breath" is looked up as TIMBERLINE_KEYS_HOLD_BREATH. A variable set to empty text
    // still counts as an override, and set then refuses it with a message.
    if (const char* v = std::getenv(name.c_str())) overrides_.push_back({key, v});
  }
  for (auto& o : overrides)
    if (is_player_setting(o.first)) overrides_.push_back(o);
  rebuild();
  for (auto& [key, value] : overrides_) {
    // rebuild drops the refusals, so each override is tried again on a copy of the finished result
    // to collect them. This also shows conflicts between overrides: with keys.reload=q followed by
    // keys.zoom=q, zoom wins and reload is told that "q" is bound to zoom.
    PlayerSettings trial = effective_;
    if (auto msg = trial.set(key, value)) lines.push_back(key + ": " + *msg);
  }
  return lines;
}

// Starts again from stored_ each time, so a dropped override leaves no trace. Overrides apply in
// list order and the last one for a key wins. The revision goes up even if no value differs.
void Settings::rebuild() {
  effective_ = stored_;
  for (auto& [key, value] : overrides_) {
    // A key swap through an override: the other action gives up its key for this run.
    if (key.substr(0, 5) == "keys.") {
      std::string other = effective_.action_for_key(value);
      if (!other.empty() && other != key.substr(5)) effective_.keys.erase(other);
    }
    (void)effective_.set(key, value);
  }
  ++revision_;
}

bool Settings::write(std::string* error) {
  if (file_.empty()) return true;
  return save_settings(file_, stored_, error);
}

// The value is checked on a copy of stored_, so a refusal changes nothing. A returned message can
// also mean that the write failed; the new value is then already in effect for this run. After a
// start with sound.master=0.5, changing it to 0.8 drops the override, and both copies hold 0.8.
std::optional<std::string> Settings::change(std::string_view key, std::string_view value) {
  PlayerSettings next = stored_;
  if (auto msg = next.set(key, value)) return msg;
  stored_ = next;
  std::erase_if(overrides_, [&](auto& o) { return o.first == key; });
  rebuild();
  std::string err;
  if (!write(&err)) return err;
  return std::nullopt;
}

std::optional<std::string> Settings::bind(std::string_view action, std::string_view key) {
  return change("keys." + std::string(action), key);
}

// Clearing the path means later changes stay in memory until open is called again. The revision
// counts on rather than returning to 0, so a reader holding an old number notices the reset.
void Settings::reset() {
  stored_ = effective_ = PlayerSettings{};
  overrides_.clear();
  file_.clear();
  ++revision_;
}

}  // namespace tl
