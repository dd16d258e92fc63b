#pragma once
// Our own ad network for the desktop: it "serves" house ads for the game itself. Loads
// complete (or fail) after a realistic delay, banners appear once loaded, interstitials
// and rewarded videos cover the screen until closed, and a rewarded video pays only when
// watched to the end. The window draws visible_ads() and forwards clicks to click_at().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace tl {

enum class AdKind { Banner, Interstitial, Rewarded, AltVideo };

// One ad on screen, in screen pixels (y down), ready to draw.
struct VisibleAd {
  int id = 0;
  AdKind kind = AdKind::Banner;
  std::string unit_id;
  std::string headline;  // the house ad's text
  int x = 0, y = 0, width = 0, height = 0;
  bool full_screen = false;
  bool has_close = false;  // full-screen ads: a close button at close_x/close_y
  int close_x = 0, close_y = 0, close_size = 0;
  float seconds_left = 0;   // rewarded video countdown; 0 once watched
  bool reward_earned = false;
};

struct HouseAdConfig {
  double banner_load_seconds = 1.2;
  double interstitial_load_seconds = 2.0;
  double rewarded_load_seconds = 2.5;
  double alt_load_seconds = 3.0;
  double rewarded_video_seconds = 15.0;
  double failure_rate = 0.0;  // chance that a load fails ("No fill")
  uint32_t seed = 7;
  // Whether the machine is online; loads fail while it says no. Empty means online.
  std::function<bool()> online;
};

class HouseAdNetwork : public AdNetwork {
 public:
  explicit HouseAdNetwork(HouseAdConfig config = {});
  ~HouseAdNetwork() override;

  void initialize(const std::string& app_id) override;
  std::shared_ptr<AdBanner> create_banner(const std::string& unit_id, AdSize size, AdPosition position) override;
  std::shared_ptr<AdInterstitial> create_interstitial(const std::string& unit_id) override;
  std::shared_ptr<AdRewarded> create_rewarded(const std::string& unit_id) override;
  void advance(double real_seconds) override;

  // The second network, whose videos share this screen.
  AltAdNetwork& alt();

  // What the window draws this frame, banners first, then at most one full-screen ad.
  std::vector<VisibleAd> visible_ads(int screen_width, int screen_height) const;
  // A tap at a screen point; true when an ad took it (the game then ignores the tap).
  bool click_at(int x, int y, int screen_width, int screen_height);
  // Closes the full-screen ad as its close button would; false when none is open.
  bool press_close();
  bool full_screen_open() const;

  bool initialized() const { return initialized_; }
  const HouseAdConfig& config() const { return config_; }
  HouseAdConfig& config() { return config_; }

  struct Impl;

 private:
  HouseAdConfig config_;
  bool initialized_ = false;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tl
