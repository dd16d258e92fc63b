/*
 * Gives the menu tests a running game that moves only when they tell it to. SetUp ties the engine
 * to the test doubles, installs the content on the engine, store and device, and then resets the
 * static state that menus keep between scenes. A test seeds the store, opens a scene, which runs
 * one frame, and moves time on with frames() or seconds(). The lookup helpers take object paths
 * and throw when nothing is found, so a wrong path ends the test with its name in the message.
 */
#pragma once
// A launch of the game in a test: in-memory store, a device with a fixed clock and
// network, a scripted ad network and analytics that record what they are sent.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include <algorithm>
#include <stdexcept>

#include "menus/DailyRewards.h"
#include "menus/Guns_Selection.h"
#include "menus/MM_Script.h"
#include "menus/MissionSelection.h"
#include "platform/core/Ui.h"
#include "services/Game_Handler.h"
#include "services/GameSettings.h"
#include "services/HarborAdsManager.h"
#include "state/Global_Scripts.h"

namespace menus_test {

// The analytics edge: remembers every event name.
class RecordingAnalytics : public tl::AnalyticsService {
 public:
  // A call that throws is not recorded. With throw_next at 2, the first two calls throw and the
  // third is stored. The name is stored whatever `result` is set to return.
  tl::AnalyticsResult send(std::string_view name) override {
    if (throw_next > 0) {
      --throw_next;
      throw tl::AnalyticsError("service unavailable");
    }
    events.emplace_back(name);
    return result;
  }
  std::vector<std::string> events;
  tl::AnalyticsResult result = tl::AnalyticsResult::Ok;
  int throw_next = 0;
};

class Launch : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a scene as a build setting would and runs its first frame.
  tl::Scene& open(const std::string& scene);
  void frames(int n, float dt = 1.0f / 60);
  void seconds(float s, float dt = 1.0f / 60);
  // Runs frames until the active scene is `name` (false after `max_frames`).
  bool run_until_scene(const std::string& name, int max_frames = 2000);

  tl::Object& find(const std::string& path);
  tl::Text& text(const std::string& path);
  bool active(const std::string& path);
  void press(const std::string& path);
  bool logged(const std::string& line) const;
  int logged_count(const std::string& line) const;
  int coins() const;

  // The ad manager lives in the splash; tests that need it start there.
  void start_ad_manager();

  // The engine holds plain pointers to the members below, so TearDown destroys it while they still
  // exist.
  std::unique_ptr<tl::Engine> engine;
  std::unique_ptr<tl::Store> store;
  tl::Device device;
  tl::ScriptedAdNetwork ads;
  RecordingAnalytics engine_events, remote_events;
  tl::ServiceSet services;
};



inline void Launch::SetUp() {
  engine = std::make_unique<tl::Engine>();
  store = tl::Store::in_memory();
  device.set_memory_mb_override(3000);
  device.set_reachability_override(tl::Reachability::ViaLocalArea);
  // A fixed time and offset keep the stored times the same on every run. If the text is refused,
  // the assertion ends SetUp and the test body does not run.
  ASSERT_TRUE(device.set_clock_override("2026-03-01T09:00:00+01:00"));
  // This command does nothing and reports success, so a link pressed in a test opens no browser.
  device.set_url_opener("/bin/true");
  services.ads = &ads;
  services.alt_ads = &ads.alt;
  services.engine_analytics = &engine_events;
  services.remote_analytics = &remote_events;
  engine->services = &services;
  tl::ContentRegistry::install_headless(*engine, *store, device);

  // Statics outlive a test when several run in one process. A rifle picked in one test, for
  // example, would be on show when the next opens the shop.
  Global_Scripts::reset_for_new_run();
  Guns_Selection::checkGunIndex = 0;
  MissionSelection::ActiveMission = false;
  Game_Handler::Snow = false;
  HarborAdsManager::Instance = nullptr;
  DailyRewards::instance = nullptr;
  GameSettings::get().reset();
}

inline void Launch::TearDown() {
  // Members are destroyed in reverse order, so the engine, declared first, would go last and
  // outlive the services and store it was given. It is released here by hand.
  engine.reset();
  HarborAdsManager::Instance = nullptr;
}

inline tl::Scene& Launch::open(const std::string& scene) {
  tl::Scene& s = engine->open_scene(scene);
  frames(1);
  return s;
}

inline void Launch::frames(int n, float dt) {
  for (int i = 0; i < n; ++i) engine->frame(dt);
}

// Adding 0.5 rounds to the nearest frame: 2.5 s at 1/60 is 150 frames, even if the division lands
// a hair below.
inline void Launch::seconds(float s, float dt) { frames(static_cast<int>(s / dt + 0.5f), dt); }

inline bool Launch::run_until_scene(const std::string& name, int max_frames) {
  // The scene is checked before each frame, so one that is already active costs no frame. The
  // check after the loop covers the last frame.
  for (int i = 0; i < max_frames; ++i) {
    if (engine->active_scene() && engine->active_scene()->name() == name) return true;
    engine->frame(1.0f / 60);
  }
  return engine->active_scene() && engine->active_scene()->name() == name;
}

inline tl::Object& Launch::find(const std::string& path) {
  // Inactive objects are found as well, which lets active() answer false for a closed panel and
  // not throw.
  tl::Object* o = engine->find_any(path);
  if (!o) throw std::runtime_error("no object " + path);
  return *o;
}

inline tl::Text& Launch::text(const std::string& path) {
  auto* t = find(path).get<tl::Text>();
  if (!t) throw std::runtime_error("no text on " + path);
  return *t;
}

inline bool Launch::active(const std::string& path) { return find(path).active_in_hierarchy(); }

inline void Launch::press(const std::string& path) {
  auto* b = find(path).get<tl::Button>();
  if (!b) throw std::runtime_error("no button on " + path);
  // The click runs its handlers at once but no frame follows, so effects that land a frame later
  // need frames() after it.
  b->click();
}

inline bool Launch::logged(const std::string& line) const { return logged_count(line) > 0; }

inline int Launch::logged_count(const std::string& line) const {
  // Lines must match in full; part of a line does not count.
  const auto& l = engine->log_lines();
  return static_cast<int>(std::count(l.begin(), l.end(), line));
}

inline int Launch::coins() const { return store->get_int("Coins"); }

inline void Launch::start_ad_manager() {
  // Consent is stored before the splash opens so that it is there on the scene's first frame.
  store->set_int("Consent", 1);
  open("Splash");
}

}  // namespace menus_test
