#pragma once
// What the ad manager asks of an ad network. Every call may throw AdError; the manager
// catches and ignores them. Notifications arrive on the main thread from advance(), which
// the ad manager runs once per frame with the real frame time.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tl {

struct AdError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class AdSize { Banner, MediumRectangle };  // 320 x 50, 300 x 250
enum class AdPosition { Top, BottomLeft };

int ad_width(AdSize s);
int ad_height(AdSize s);

class AdBanner {
 public:
  virtual ~AdBanner() = default;
  virtual void load() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;
  std::function<void()> on_loaded;
};

class AdInterstitial {
 public:
  virtual ~AdInterstitial() = default;
  virtual void load() = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
};

struct AdReward {
  std::string type = "coins";
  double amount = 1;
};

class AdRewarded {
 public:
  virtual ~AdRewarded() = default;
  virtual void load() = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
  std::function<void()> on_loaded;
  std::function<void(const std::string& message)> on_failed_to_load;
  std::function<void()> on_opening;
  std::function<void(const std::string& message)> on_failed_to_show;
  std::function<void(const AdReward&)> on_earned_reward;
  std::function<void()> on_closed;
};

// The first network: banners, interstitials and rewarded videos.
class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void initialize(const std::string& app_id) = 0;
  virtual std::shared_ptr<AdBanner> create_banner(const std::string& unit_id, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<AdInterstitial> create_interstitial(const std::string& unit_id) = 0;
  virtual std::shared_ptr<AdRewarded> create_rewarded(const std::string& unit_id) = 0;
  // Delivers the notifications that are due; `real_seconds` is the real time since the last call.
  virtual void advance(double real_seconds) {}
};

// The second network: one video behind initialise, is-ready and show.
class AltAdNetwork {
 public:
  virtual ~AltAdNetwork() = default;
  virtual void initialize(const std::string& game_id, bool test_mode) = 0;
  virtual bool is_ready() const = 0;
  virtual void show() = 0;
};

}  // namespace tl
