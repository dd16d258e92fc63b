#pragma once
// Addresses, share text and ad ids the game hands to the outside world. Defaults live
// here and nowhere else; the command line (--set key=value) and the environment
// (TIMBERLINE_<KEY>, e.g. TIMBERLINE_PRIVACY_URL) override them at start-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GameSettings {
  // Outside pages opened in the browser.
  std::string privacy_url = "https://timberline-game.example.org/privacy";
  std::string publisher_url = "https://timberline-game.example.org/games";
  std::string rate_url = "https://timberline-game.example.org/rate";
  // What the share button puts on the clipboard: text, then link.
  std::string share_text = "Hunting in the snow and the forest with Timberline. Join me: ";
  std::string share_link = "https://timberline-game.example.org/get";
  // First ad network.
  std::string ad_app_id = "timberline-house-app";
  std::string ad_banner_id = "timberline-house-banner";
  std::string ad_interstitial_id = "timberline-house-interstitial";
  std::string ad_rewarded_id = "timberline-house-rewarded";
  // Second ad network.
  std::string ad_alt_game_id = "timberline-house-alt";
  // Used in place of the banner and interstitial ids when a manager asks for test ads.
  std::string ad_test_banner_id = "timberline-test-banner";
  std::string ad_test_interstitial_id = "timberline-test-interstitial";

  // The one settings object of the process.
  static GameSettings& get();

  // Keys are the field names above ("privacy_url", "ad_rewarded_id" ...). Returns a
  // one-line message on an unknown key or an unusable value, and changes nothing then.
  std::optional<std::string> set(std::string_view key, std::string_view value);
  std::optional<std::string> value(std::string_view key) const;
  static std::vector<std::string> keys();

  // Reads TIMBERLINE_<KEY IN CAPITALS> for every key; returns one message per value refused.
  std::vector<std::string> apply_env();

  // Back to the defaults (tests).
  void reset();
};
