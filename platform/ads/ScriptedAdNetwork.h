#pragma once
// A network whose every outcome is decided by its driver: tests (and `--ads scripted`
// runs) say when a load fills or fails, when a video is watched and closed. With
// auto_fill on, loads fill and videos play to the end on the next advance().
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"

namespace tl {

class ScriptedAdNetwork : public AdNetwork {
 public:
  struct Banner : AdBanner {
    std::string unit_id;
    AdSize size = AdSize::Banner;
    AdPosition position = AdPosition::Top;
    bool load_requested = false;
    bool loaded = false;
    bool shown = true;  // appears by itself once loaded, as real banners do
    bool destroyed = false;
    void load() override;
    void show() override;
    void hide() override;
    void destroy() override;
    bool on_screen() const { return loaded && shown && !destroyed; }
  };
  struct Interstitial : AdInterstitial {
    std::string unit_id;
    int load_requests = 0;
    bool loaded = false;
    int shows = 0;
    void load() override { ++load_requests; }
    bool is_loaded() const override { return loaded; }
    void show() override;
  };
  struct Rewarded : AdRewarded {
    std::string unit_id;
    int load_requests = 0;
    bool loaded = false;
    bool showing = false;
    void load() override { ++load_requests; }
    bool is_loaded() const override { return loaded; }
    void show() override;
  };
  struct Alt : AltAdNetwork {
    bool initialized = false;
    bool test_mode = false;
    bool ready = false;
    int shows = 0;
    void initialize(const std::string&, bool test) override {
      initialized = true;
      test_mode = test;
    }
    bool is_ready() const override { return ready; }
    void show() override;
  };

  void initialize(const std::string& app_id) override;
  std::shared_ptr<AdBanner> create_banner(const std::string& unit_id, AdSize size, AdPosition position) override;
  std::shared_ptr<AdInterstitial> create_interstitial(const std::string& unit_id) override;
  std::shared_ptr<AdRewarded> create_rewarded(const std::string& unit_id) override;
  void advance(double real_seconds) override;

  // ---- the driver's side ----
  bool auto_fill = false;
  bool throw_on_initialize = false;
  bool throw_on_create = false;
  int initialize_calls = 0;
  std::string app_id;
  std::vector<std::shared_ptr<Banner>> banners;
  std::vector<std::shared_ptr<Interstitial>> interstitials;
  std::vector<std::shared_ptr<Rewarded>> rewardeds;
  Alt alt;

  // Fills every banner that asked for an ad and notifies it.
  void fill_banners();
  void fill_interstitial(bool ok = true);
  void fill_rewarded(bool ok = true, const std::string& error = "No fill");
  void watch_to_end();  // the earned-reward notification of the video on screen
  void close_video();
  void fail_show(const std::string& error);
  Rewarded* last_rewarded() const { return rewardeds.empty() ? nullptr : rewardeds.back().get(); }
  Interstitial* last_interstitial() const { return interstitials.empty() ? nullptr : interstitials.back().get(); }
  int rewarded_load_requests() const;
  int interstitial_load_requests() const;
  int banners_on_screen() const;
};

}  // namespace tl
