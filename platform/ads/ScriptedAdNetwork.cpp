/*
 * Acts as an ad network held in memory, with outcomes set from outside. Each create call builds an
 * object, keeps a shared pointer to it in a list and hands the same object to the caller. Loading
 * only records a request; the loaded flag changes when a fill method or advance() with auto_fill
 * sets it. The full-screen fills act on the newest object, while the banner fill walks the whole
 * list.
 */
#include "platform/ads/ScriptedAdNetwork.h"

namespace tl {

void ScriptedAdNetwork::Banner::load() {
  if (destroyed) throw AdError("banner was destroyed");
  load_requested = true;
}
void ScriptedAdNetwork::Banner::show() {
  if (destroyed) throw AdError("banner was destroyed");
  shown = true;
}
void ScriptedAdNetwork::Banner::hide() {
  if (destroyed) throw AdError("banner was destroyed");
  shown = false;
}
// Calling this twice is harmless. The banner stays in the list, where fill_banners and on_screen
// pass over it.
void ScriptedAdNetwork::Banner::destroy() { destroyed = true; }

void ScriptedAdNetwork::Interstitial::show() {
  if (!loaded) throw AdError("interstitial is not loaded");
  // A fill pays for one show; the next one needs loaded to be set again.
  loaded = false;
  ++shows;
}

void ScriptedAdNetwork::Rewarded::show() {
  if (!loaded) {
    // An unready rewarded ad reports through its handler, whereas the interstitial and Alt throw.
    if (on_failed_to_show) on_failed_to_show("Ad is not ready");
    return;
  }
  loaded = false;
  showing = true;
  if (on_opening) on_opening();
}

void ScriptedAdNetwork::Alt::show() {
  if (!ready) throw AdError("no video ready");
  ready = false;
  ++shows;
}

void ScriptedAdNetwork::initialize(const std::string& id) {
  // Counted before the throw, so failed attempts are included while app_id keeps its old value.
  ++initialize_calls;
  if (throw_on_initialize) throw AdError("initialisation failed");
  app_id = id;
}

std::shared_ptr<AdBanner> ScriptedAdNetwork::create_banner(const std::string& unit_id, AdSize size, AdPosition position) {
  if (throw_on_create) throw AdError("cannot create banner");
  auto b = std::make_shared<Banner>();
  b->unit_id = unit_id;
  b->size = size;
  b->position = position;
  banners.push_back(b);
  return b;
}

std::shared_ptr<AdInterstitial> ScriptedAdNetwork::create_interstitial(const std::string& unit_id) {
  if (throw_on_create) throw AdError("cannot create interstitial");
  auto i = std::make_shared<Interstitial>();
  i->unit_id = unit_id;
  interstitials.push_back(i);
  return i;
}

std::shared_ptr<AdRewarded> ScriptedAdNetwork::create_rewarded(const std::string& unit_id) {
  if (throw_on_create) throw AdError("cannot create rewarded ad");
  auto r = std::make_shared<Rewarded>();
  r->unit_id = unit_id;
  rewardeds.push_back(r);
  return r;
}

void ScriptedAdNetwork::advance(double) {
  if (!auto_fill) return;
  fill_banners();
  if (auto* i = last_interstitial(); i && i->load_requests > 0 && !i->loaded) fill_interstitial(true);
  if (auto* r = last_rewarded()) {
    // A video shown since the last advance is rewarded and then closed here; a refill waits for a
    // later call because of the else.
    if (r->showing) {
      watch_to_end();
      close_video();
    } else if (r->load_requests > 0 && !r->loaded) {
      fill_rewarded(true);
    }
  }
  if (alt.initialized && !alt.ready) alt.ready = true;
}

void ScriptedAdNetwork::fill_banners() {
  // Copy: a handler may create or destroy banners.
  auto list = banners;
  for (auto& b : list) {
    if (b->destroyed || !b->load_requested || b->loaded) continue;
    // Set before the handler runs, so the handler sees a loaded banner and a nested fill skips it.
    b->loaded = true;
    if (b->on_loaded) b->on_loaded();
  }
}

void ScriptedAdNetwork::fill_interstitial(bool ok) {
  if (auto* i = last_interstitial(); i && ok) i->loaded = true;
}

void ScriptedAdNetwork::fill_rewarded(bool ok, const std::string& error) {
  auto r = rewardeds.empty() ? nullptr : rewardeds.back();
  if (!r) return;
  // A failed fill also clears an earlier successful one.
  r->loaded = ok;
  if (ok && r->on_loaded) r->on_loaded();
  if (!ok && r->on_failed_to_load) r->on_failed_to_load(error);
}

void ScriptedAdNetwork::watch_to_end() {
  for (auto& r : rewardeds)
    if (r->showing && r->on_earned_reward) {
      auto keep = r;
      keep->on_earned_reward(AdReward{});
      return;
    }
}

void ScriptedAdNetwork::close_video() {
  for (auto& r : rewardeds)
    if (r->showing) {
      // The copy keeps the ad alive if the handler changes the list, and the return avoids using
      // the iterator afterwards.
      auto keep = r;
      keep->showing = false;
      if (keep->on_closed) keep->on_closed();
      return;
    }
}

void ScriptedAdNetwork::fail_show(const std::string& error) {
  if (auto r = rewardeds.empty() ? nullptr : rewardeds.back(); r && r->on_failed_to_show) r->on_failed_to_show(error);
}

int ScriptedAdNetwork::rewarded_load_requests() const {
  int n = 0;
  for (auto& r : rewardeds) n += r->load_requests;
  return n;
}

int ScriptedAdNetwork::interstitial_load_requests() const {
  int n = 0;
  for (auto& i : interstitials) n += i->load_requests;
  return n;
}

int ScriptedAdNetwork::banners_on_screen() const {
  int n = 0;
  for (auto& b : banners) n += b->on_screen() ? 1 : 0;
  return n;
}

}  // namespace tl
