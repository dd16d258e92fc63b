#pragma once
// The outside services of one run: the chosen ad network (house, scripted or none), the
// two analytics services writing to the data folder, and the settings from the
// environment and the command line. The application owns one; it must outlive the
// engine's frames (destroy the engine first, as App does).
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ScriptedAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/analytics/EventFileAnalytics.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"

class GameServices {
 public:
  struct Config {
    std::string ads = "house";                                   // house | scripted | none
    std::filesystem::path data_dir;                              // events.jsonl goes here
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value, after the environment
  };

  // Plugs the services into `engine` (Engine::services). `problems` receives one line per
  // refused setting or unknown ad network; the run goes on with the defaults then.
  GameServices(tl::Engine& engine, tl::Device& device, const Config& config, std::vector<std::string>* problems = nullptr);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  // What the window draws and clicks; null unless that network was chosen.
  tl::HouseAdNetwork* house_ads() { return house_.get(); }
  tl::ScriptedAdNetwork* scripted_ads() { return scripted_.get(); }
  const tl::ServiceSet& set() const { return set_; }

  static std::filesystem::path events_file(const std::filesystem::path& data_dir) { return data_dir / "events.jsonl"; }

 private:
  std::unique_ptr<tl::HouseAdNetwork> house_;
  std::unique_ptr<tl::ScriptedAdNetwork> scripted_;
  std::unique_ptr<tl::EventFileAnalytics> engine_analytics_, remote_analytics_;
  tl::ServiceSet set_;
};
