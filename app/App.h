#pragma once
// The application object: command-line options, the player's store, the device and the
// engine with every scene and piece installed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "services/GameServices.h"

namespace tl {

struct Options {
  std::string command;             // a row of the command table (app/Frontends.cpp)
  std::vector<std::string> args;   // positional arguments after the command
  std::string data_dir;
  bool fresh = false;              // start from an empty player store
  uint32_t seed = 12345;
  std::string scene;
  std::optional<int> level;
  bool snow = false;
  std::string reachability;        // none | lan | carrier
  std::optional<int> memory_mb;
  std::string clock;
  std::string ads = "house";       // house | none | scripted
  float frame_time = 1.0f / 60.0f;
  bool verbose = false;
  bool quiet = false;
  std::string record;              // play --record FILE
  int levels = 0;                  // bot: how many levels (0: all of them)
  int icon_size = 256;             // icon: pixels square
  double minutes = 1;              // soak: how long to play
  std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
};

class App {
 public:
  explicit App(const Options& o);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  Engine& engine() { return *engine_; }
  Store& store() { return *store_; }
  Device& device() { return device_; }
  const Options& options() const { return opts_; }
  const std::string& store_message() const { return store_message_; }
  // Ads (--ads), analytics and settings (--set, TIMBERLINE_*); the window draws house_ads().
  GameServices& services() { return *services_; }

  // Opens the first scene: the one named by --scene, else the splash at build position 0.
  void start(const std::string& scene_override = {});
  void frame(float dt, const std::function<void()>& render = {});

  // Hooks other layers install (the window's renderer, the ad networks ...).
  static std::vector<std::function<void(App&)>>& setup_hooks();

 private:
  Options opts_;
  std::unique_ptr<Store> store_;
  Device device_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<GameServices> services_;  // outlives the engine (see ~App)
  std::string store_message_;
};

}  // namespace tl
