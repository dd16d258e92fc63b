/*
 * Simulates an ad network on a clock that moves only in advance(). Loads and notifications become
 * queued events with a due time; advance() adds the frame time, runs down the full-screen video
 * and then fires what is due. The ads share one Impl through weak pointers and throw, or do
 * nothing, once it is gone. Interstitials, rewarded videos and the alt video compete for a single
 * full-screen slot, filled by open_full() and emptied by press_close(). Banners live beside that
 * slot and refresh themselves.
 */
#include "platform/ads/HouseAdNetwork.h"

#include <algorithm>
#include <array>

namespace tl {

namespace {

// What the house ads advertise: the game's own features.
constexpr std::array<const char*, 6> kHeadlines = {
    "New rifles in the gun shop",         "Twenty levels of snow and forest",
    "Claim your daily coins",             "Try thermal vision on the next hunt",
    "Follow the bullet on the last kill", "Invite a friend to Timberline",
};

constexpr double kBannerRefreshSeconds = 45.0;

}  // namespace

// config and initialized point into the owning HouseAdNetwork, so edits made through config()
// reach the next load without being copied here.
struct HouseAdNetwork::Impl {
  struct Event {
    double at;
    uint64_t order;
    std::function<void()> fire;
  };
  struct Banner;
  struct FullScreen {
    AdKind kind = AdKind::Interstitial;
    int id = 0;
    std::string unit_id;
    std::string headline;
    double seconds_left = 0;
    bool earned = false;
    std::weak_ptr<AdRewarded> rewarded;  // for its notifications
  };

  HouseAdConfig* config = nullptr;
  bool* initialized = nullptr;
  double now = 0;
  uint64_t order = 0;
  // Banners and full-screen ads draw from the same counter, so no two visible ads share an id.
  int next_id = 1;
  std::mt19937 rng;
  std::vector<Event> events;
  std::vector<std::weak_ptr<Banner>> banners;
  std::optional<FullScreen> full;
  std::unique_ptr<AltAdNetwork> alt;

  // A delay of 0 still goes through the queue: the handler runs in a delivery pass, not inside the
  // caller. Scheduled from a handler, it fires later in the same pass.
  void schedule(double delay, std::function<void()> fire) { events.push_back({now + delay, order++, std::move(fire)}); }
  bool online() const { return !config->online || config->online(); }
  // Whether a load started now will fill.
  bool fills() {
    if (!*initialized || !online()) return false;
    if (config->failure_rate <= 0) return true;
    // The draw lies in [0, 1): a rate of 0.25 fills for draws from 0.25 up, and a rate of 1 never
    // fills.
    return std::uniform_real_distribution<double>(0, 1)(rng) >= config->failure_rate;
  }
  std::string headline() { return kHeadlines[std::uniform_int_distribution<size_t>(0, kHeadlines.size() - 1)(rng)]; }
  // Replaces whatever is in the slot, so callers check `full` first. Zero seconds means no
  // countdown.
  void open_full(AdKind kind, const std::string& unit, double seconds, std::weak_ptr<AdRewarded> rewarded) {
    FullScreen f;
    f.kind = kind;
    f.id = next_id++;
    f.unit_id = unit;
    f.headline = headline();
    f.seconds_left = seconds;
    f.rewarded = std::move(rewarded);
    full = f;
  }
  void deliver_due() {
    // Searches afresh after each event, because a handler may have scheduled more that are already
    // due.
    for (;;) {
      auto due = std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.at <= now; });
      if (due == events.end()) return;
      // Earliest first; equal times in the order they were scheduled.
      for (auto it = events.begin(); it != events.end(); ++it)
        if (it->at <= now && (it->at < due->at || (it->at == due->at && it->order < due->order))) due = it;
      // Taken out and erased before the call: the handler may push to `events`, which can
      // reallocate it and invalidate `due`.
      auto fire = std::move(due->fire);
      events.erase(due);
      if (fire) fire();
    }
  }
};

struct HouseAdNetwork::Impl::Banner : AdBanner, std::enable_shared_from_this<Banner> {
  std::weak_ptr<Impl> net;
  int id = 0;
  std::string unit_id;
  AdSize size = AdSize::Banner;
  AdPosition position = AdPosition::Top;
  std::string headline;
  bool loading = false;
  bool loaded = false;
  bool shown = true;  // a loaded banner appears by itself until hidden
  bool destroyed = false;

  void load() override {
    auto n = net.lock();
    if (!n) throw AdError("ad network is gone");
    if (destroyed) throw AdError("banner was destroyed");
    if (loading) return;
    loading = true;
    // Decided when the load is asked for; a connection lost during the delay does not change the
    // outcome.
    const bool fill = n->fills();
    // A weak pointer keeps the queued event from holding a released banner alive.
    std::weak_ptr<Banner> self = shared_from_this();
    n->schedule(n->config->banner_load_seconds, [self, fill] {
      auto b = self.lock();
      if (!b || b->destroyed) return;
      b->loading = false;
      if (!fill) return;
      b->loaded = true;
      b->refresh();
    });
  }
  // Picks a new headline, reports it through on_loaded and books the next refresh, so on_loaded
  // fires repeatedly, even while hidden. The chain ends when the banner is destroyed or released.
  // The next refresh counts from the current clock: after a 100 second step one refresh runs, not
  // two.
  void refresh() {
    auto n = net.lock();
    if (!n) return;
    headline = n->headline();
    if (on_loaded) on_loaded();
    std::weak_ptr<Banner> self = shared_from_this();
    n->schedule(kBannerRefreshSeconds, [self] {
      if (auto b = self.lock(); b && !b->destroyed) b->refresh();
    });
  }
  void show() override {
    if (destroyed) throw AdError("banner was destroyed");
    shown = true;
  }
  void hide() override {
    if (destroyed) throw AdError("banner was destroyed");
    shown = false;
  }
  // Queued events stay in the queue but see the flag and do nothing.
  void destroy() override {
    destroyed = true;
    loaded = false;
  }
};

namespace {

// Interstitials and rewarded videos load alike: one request at a time, none while one is
// loaded, filled or not after the network's `delay`. `done` then runs on the ad, if it
// still exists, with whether it filled and whether the machine was online when asked.
template <class Ad, class Done>
void load_full_screen(Ad& ad, double HouseAdConfig::*delay, Done done) {
  auto n = ad.net.lock();
  if (!n) throw AdError("ad network is gone");
  if (ad.loading || ad.loaded) return;
  ad.loading = true;
  // Asked apart from fills(), which merges all causes of failure, so that `done` can tell a
  // missing connection from a plain miss.
  const bool online = n->online();
  const bool fill = n->fills();
  std::weak_ptr<Ad> self = ad.shared_from_this();
  n->schedule(n->config->*delay, [self, fill, online, done] {
    auto a = self.lock();
    if (!a) return;
    // Both flags are settled before `done` runs, so a failure handler can call load() again at
    // once.
    a->loading = false;
    a->loaded = fill;
    done(*a, fill, online);
  });
}

struct HouseInterstitial : AdInterstitial, std::enable_shared_from_this<HouseInterstitial> {
  std::weak_ptr<HouseAdNetwork::Impl> net;
  std::string unit_id;
  bool loading = false;
  bool loaded = false;

  void load() override {
    load_full_screen(*this, &HouseAdConfig::interstitial_load_seconds, [](HouseInterstitial&, bool, bool) {});
  }
  bool is_loaded() const override { return loaded; }
  void show() override {
    auto n = net.lock();
    if (!n) throw AdError("ad network is gone");
    if (!loaded) throw AdError("interstitial is not loaded");
    // Thrown before `loaded` is cleared, so the ad can still be shown later.
    if (n->full) throw AdError("another ad is on screen");
    loaded = false;  // one showing per load
    n->open_full(AdKind::Interstitial, unit_id, 0, {});
  }
};

struct HouseRewarded : AdRewarded, std::enable_shared_from_this<HouseRewarded> {
  std::weak_ptr<HouseAdNetwork::Impl> net;
  std::string unit_id;
  bool loading = false;
  bool loaded = false;

  void load() override {
    load_full_screen(*this, &HouseAdConfig::rewarded_load_seconds, [](HouseRewarded& r, bool fill, bool online) {
      if (fill) {
        if (r.on_loaded) r.on_loaded();
      } else if (r.on_failed_to_load) {
        r.on_failed_to_load(online ? "No fill" : "Network error");
      }
    });
  }
  bool is_loaded() const override { return loaded; }
  // Unlike the interstitial, a refused show is reported through on_failed_to_show in a delivery
  // pass instead of thrown. An ad refused because the slot is taken stays loaded.
  void show() override {
    auto n = net.lock();
    if (!n) throw AdError("ad network is gone");
    std::weak_ptr<HouseRewarded> self = shared_from_this();
    if (!loaded || n->full) {
      const std::string why = !loaded ? "Ad is not ready" : "Another ad is on screen";
      n->schedule(0, [self, why] {
        if (auto r = self.lock(); r && r->on_failed_to_show) r->on_failed_to_show(why);
      });
      return;
    }
    loaded = false;
    n->open_full(AdKind::Rewarded, unit_id, n->config->rewarded_video_seconds, self);
    n->schedule(0, [self] {
      if (auto r = self.lock(); r && r->on_opening) r->on_opening();
    });
  }
};

// Keeps at most one video ready: the first load starts in initialize(), the next when the shown
// video is closed.
struct HouseAlt : AltAdNetwork {
  std::weak_ptr<HouseAdNetwork::Impl> net;
  bool initialized = false;
  bool ready = false;
  bool loading = false;

  void initialize(const std::string&, bool) override {
    if (initialized) return;
    initialized = true;
    reload();
  }
  void reload() {
    auto n = net.lock();
    if (!n || loading) return;
    loading = true;
    // Uses online() rather than fills(), so neither failure_rate nor the main network's
    // initialize() affects this load.
    const bool fill = n->online();
    // Capturing `this` relies on Impl owning both this object and the queue that runs the event.
    n->schedule(n->config->alt_load_seconds, [this, fill] {
      loading = false;
      ready = fill;
    });
  }
  bool is_ready() const override { return ready; }
  void show() override {
    auto n = net.lock();
    if (!n) throw AdError("ad network is gone");
    if (!ready) throw AdError("no video ready");
    if (n->full) throw AdError("another ad is on screen");
    ready = false;
    // The countdown is for display; closing early or late makes no difference, as advance()
    // rewards only the Rewarded kind.
    n->open_full(AdKind::AltVideo, "alt", 5.0, {});
  }
};

}  // namespace

HouseAdNetwork::HouseAdNetwork(HouseAdConfig config) : config_(std::move(config)), impl_(std::make_shared<Impl>()) {
  impl_->config = &config_;
  impl_->initialized = &initialized_;
  // The seed is read once, here; changing it later through config() has no effect.
  impl_->rng.seed(config_.seed);
  auto alt = std::make_unique<HouseAlt>();
  alt->net = impl_;
  impl_->alt = std::move(alt);
}

HouseAdNetwork::~HouseAdNetwork() {
  // Pending notifications must not reach handlers once the network is gone.
  impl_->events.clear();
}

// Until this succeeds, banner, interstitial and rewarded loads complete unfilled.
void HouseAdNetwork::initialize(const std::string& app_id) {
  if (app_id.empty()) throw AdError("missing application id");
  initialized_ = true;
}

std::shared_ptr<AdBanner> HouseAdNetwork::create_banner(const std::string& unit_id, AdSize size, AdPosition position) {
  if (unit_id.empty()) throw AdError("missing banner unit id");
  auto b = std::make_shared<Impl::Banner>();
  b->net = impl_;
  b->id = impl_->next_id++;
  b->unit_id = unit_id;
  b->size = size;
  b->position = position;
  // The list holds weak pointers, so the caller's pointer keeps the banner on screen; entries of
  // released banners are dropped here.
  std::erase_if(impl_->banners, [](auto& w) { return w.expired(); });
  impl_->banners.push_back(b);
  return b;
}

std::shared_ptr<AdInterstitial> HouseAdNetwork::create_interstitial(const std::string& unit_id) {
  if (unit_id.empty()) throw AdError("missing interstitial unit id");
  auto i = std::make_shared<HouseInterstitial>();
  i->net = impl_;
  i->unit_id = unit_id;
  return i;
}

std::shared_ptr<AdRewarded> HouseAdNetwork::create_rewarded(const std::string& unit_id) {
  if (unit_id.empty()) throw AdError("missing rewarded unit id");
  auto r = std::make_shared<HouseRewarded>();
  r->net = impl_;
  r->unit_id = unit_id;
  return r;
}

void HouseAdNetwork::advance(double real_seconds) {
  Impl& m = *impl_;
  // A zero or negative step moves neither clock nor countdown, but due events are still delivered.
  if (real_seconds > 0) m.now += real_seconds;
  if (m.full && m.full->seconds_left > 0 && real_seconds > 0) {
    // Clamping makes the test against 0 exact: 0.4 seconds left and a 0.5 second step give 0, not
    // -0.1.
    m.full->seconds_left = std::max(0.0, m.full->seconds_left - real_seconds);
    if (m.full->seconds_left == 0 && m.full->kind == AdKind::Rewarded && !m.full->earned) {
      m.full->earned = true;
      std::weak_ptr<AdRewarded> w = m.full->rewarded;
      // Queued before deliver_due() below, so the reward arrives within this same call. It holds
      // its own pointer to the ad and does not depend on the slot staying filled.
      m.schedule(0, [w] {
        if (auto r = w.lock(); r && r->on_earned_reward) r->on_earned_reward(AdReward{});
      });
    }
  }
  m.deliver_due();
}

AltAdNetwork& HouseAdNetwork::alt() { return *impl_->alt; }

std::vector<VisibleAd> HouseAdNetwork::visible_ads(int sw, int sh) const {
  std::vector<VisibleAd> out;
  // A 1080 pixel high screen gives 1.5, so a 320 x 50 banner becomes 480 x 75. Heights up to 720
  // keep the base size, and 2160 or more gives 3.
  const float scale = std::clamp(sh / 720.0f, 1.0f, 3.0f);
  for (auto& w : impl_->banners) {
    auto b = w.lock();
    if (!b || b->destroyed || !b->loaded || !b->shown) continue;
    VisibleAd a;
    a.id = b->id;
    a.kind = AdKind::Banner;
    a.unit_id = b->unit_id;
    a.headline = b->headline;
    a.width = static_cast<int>(ad_width(b->size) * scale);
    a.height = static_cast<int>(ad_height(b->size) * scale);
    if (b->position == AdPosition::Top) {
      a.x = (sw - a.width) / 2;
      a.y = 0;
    } else {
      a.x = 0;
      a.y = sh - a.height;
    }
    out.push_back(a);
  }
  if (const auto& f = impl_->full) {
    VisibleAd a;
    a.id = f->id;
    a.kind = f->kind;
    a.unit_id = f->unit_id;
    a.headline = f->headline;
    a.width = sw;
    a.height = sh;
    a.full_screen = true;
    a.has_close = true;
    a.close_size = static_cast<int>(48 * scale);
    // At 1920 x 1080 the button is 72 pixels wide with a 24 pixel margin, so it starts at x =
    // 1824.
    a.close_x = sw - a.close_size - static_cast<int>(16 * scale);
    a.close_y = static_cast<int>(16 * scale);
    a.seconds_left = static_cast<float>(f->seconds_left);
    a.reward_earned = f->earned;
    out.push_back(a);
  }
  return out;
}

bool HouseAdNetwork::click_at(int x, int y, int sw, int sh) {
  // Full-screen ads come last in the list, so they get a pass of their own first; otherwise a
  // covered banner could take the tap.
  for (const VisibleAd& a : visible_ads(sw, sh)) {
    if (a.full_screen) {
      if (x >= a.close_x && x <= a.close_x + a.close_size && y >= a.close_y && y <= a.close_y + a.close_size)
        press_close();
      return true;  // a full-screen ad takes every tap
    }
  }
  for (const VisibleAd& a : visible_ads(sw, sh))
    if (!a.full_screen && x >= a.x && x <= a.x + a.width && y >= a.y && y <= a.y + a.height) return true;
  return false;
}

bool HouseAdNetwork::press_close() {
  Impl& m = *impl_;
  if (!m.full) return false;
  // Copied because the reset destroys the original. The slot is then already free when on_closed
  // runs, and its handler can show another ad.
  const Impl::FullScreen f = *m.full;
  m.full.reset();
  if (f.kind == AdKind::Rewarded) {
    std::weak_ptr<AdRewarded> w = f.rewarded;
    // Closed before the countdown ends, a rewarded video sends on_closed without on_earned_reward.
    m.schedule(0, [w] {
      if (auto r = w.lock(); r && r->on_closed) r->on_closed();
    });
  } else if (f.kind == AdKind::AltVideo) {
    // The cast holds because the constructor installs a HouseAlt and nothing replaces it.
    static_cast<HouseAlt&>(*m.alt).reload();
  }
  return true;
}

bool HouseAdNetwork::full_screen_open() const { return impl_->full.has_value(); }

}  // namespace tl
