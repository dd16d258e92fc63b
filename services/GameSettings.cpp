/*
 * Drives lookup, validation, listing and environment overrides from one table that ties each text
 * key to a string field. Environment values pass through set(), so they obey the same checks as
 * values set directly. The privacy hook reads the shared object from get() when it is called, so
 * it sees overrides made after start-up.
 */
#include "services/GameSettings.h"

#include <cctype>
#include <cstdlib>

#include "state/PrivacyAddress.h"

namespace {

struct Entry {
  const char* key;
  std::string GameSettings::*field;
  bool is_address;  // opened in the browser: must be a web or mail address
};

// A new setting needs a row here to be reachable by key. The order also decides the order of
// keys() and of the messages from apply_env().
constexpr Entry kEntries[] = {
    {"privacy_url", &GameSettings::privacy_url, true},
    {"publisher_url", &GameSettings::publisher_url, true},
    {"rate_url", &GameSettings::rate_url, true},
    {"share_text", &GameSettings::share_text, false},
    {"share_link", &GameSettings::share_link, false},
    {"ad_app_id", &GameSettings::ad_app_id, false},
    {"ad_banner_id", &GameSettings::ad_banner_id, false},
    {"ad_interstitial_id", &GameSettings::ad_interstitial_id, false},
    {"ad_rewarded_id", &GameSettings::ad_rewarded_id, false},
    {"ad_alt_game_id", &GameSettings::ad_alt_game_id, false},
    {"ad_test_banner_id", &GameSettings::ad_test_banner_id, false},
    {"ad_test_interstitial_id", &GameSettings::ad_test_interstitial_id, false},
};

const Entry* find(std::string_view key) {
  for (const Entry& e : kEntries)
    if (key == e.key) return &e;
  return nullptr;
}

// substr() stops at the end of s, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool is_web_address(std::string_view v) {
  if (!(starts_with(v, "https://") || starts_with(v, "http://") || starts_with(v, "mailto:"))) return false;
  for (char c : v)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

// The splash's privacy button reads the address through the state layer's hook.
const bool kPrivacyHooked = [] {
  tl::set_privacy_address_source([] { return GameSettings::get().privacy_url; });
  return true;
}();

}  // namespace

GameSettings& GameSettings::get() {
  static GameSettings settings;
  return settings;
}

std::optional<std::string> GameSettings::set(std::string_view key, std::string_view value) {
  const Entry* e = find(key);
  if (!e) return "unknown setting \"" + std::string(key) + "\"";
  if (e->is_address && !is_web_address(value))
    return "setting " + std::string(key) + " needs an http, https or mailto address without spaces, got \"" +
           std::string(value) + "\"";
  // Only share_text may be cleared. Empty addresses have already failed the prefix test above.
  if (!e->is_address && e->field != &GameSettings::share_text && value.empty())
    return "setting " + std::string(key) + " cannot be empty";
  this->*(e->field) = std::string(value);
  return std::nullopt;
}

std::optional<std::string> GameSettings::value(std::string_view key) const {
  const Entry* e = find(key);
  if (!e) return std::nullopt;
  return this->*(e->field);
}

std::vector<std::string> GameSettings::keys() {
  std::vector<std::string> out;
  for (const Entry& e : kEntries) out.emplace_back(e.key);
  return out;
}

std::vector<std::string> GameSettings::apply_env() {
  std::vector<std::string> problems;
  for (const Entry& e : kEntries) {
    std::string name = "TIMBERLINE_";
    // For example, privacy_url becomes TIMBERLINE_PRIVACY_URL. toupper() needs a value in the
    // unsigned char range.
    for (const char* p = e.key; *p; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    const char* v = std::getenv(name.c_str());
    // An absent variable keeps the current value. One that is present but empty still goes to
    // set().
    if (!v) continue;
    if (auto msg = set(e.key, v)) problems.push_back(name + ": " + *msg);
  }
  return problems;
}

void GameSettings::reset() { *this = GameSettings(); }
