/*
 * Assembles the services of a run in the constructor: settings first, then the ad network, then
 * two analytics services that share one event file. This object owns them, and the engine receives
 * only a plain pointer to the set that refers to them. The house network's online check calls the
 * device, so the device must stay alive while that network is in use.
 */
#include "services/GameServices.h"

#include "services/GameSettings.h"

GameServices::GameServices(tl::Engine& engine, tl::Device& device, const Config& config,
                           std::vector<std::string>* problems) {
  auto report = [&](std::string line) {
    if (problems) problems->push_back(std::move(line));
  };
  GameSettings& settings = GameSettings::get();
  for (std::string& p : settings.apply_env()) report(std::move(p));
  // Runs after apply_env(), so a command-line value replaces an environment value for the same
  // key.
  for (const auto& [key, value] : config.settings)
    if (auto msg = settings.set(key, value)) report("--set " + key + ": " + *msg);

  if (config.ads == "house") {
    tl::HouseAdConfig c;
    c.online = [&device] { return device.reachability() != tl::Reachability::NotReachable; };
    house_ = std::make_unique<tl::HouseAdNetwork>(std::move(c));
    set_.ads = house_.get();
    set_.alt_ads = &house_->alt();
  } else if (config.ads == "scripted") {
    scripted_ = std::make_unique<tl::ScriptedAdNetwork>();
    scripted_->auto_fill = true;
    set_.ads = scripted_.get();
    set_.alt_ads = &scripted_->alt;
  } else if (config.ads != "none") {
    report("unknown ad network \"" + config.ads + "\": ads are off");
  }

  auto log = [&engine](std::string_view line) { engine.log(line); };
  // An empty data_dir yields an empty path, not a relative events.jsonl in the working folder.
  const std::filesystem::path file = config.data_dir.empty() ? std::filesystem::path() : events_file(config.data_dir);
  engine_analytics_ = std::make_unique<tl::EventFileAnalytics>(
      tl::EventFileAnalytics::Options{"engine", "[engine analytics] ", file, &device, log});
  remote_analytics_ = std::make_unique<tl::EventFileAnalytics>(
      tl::EventFileAnalytics::Options{"remote", "[remote analytics] ", file, &device, log});
  set_.engine_analytics = engine_analytics_.get();
  set_.remote_analytics = remote_analytics_.get();
  engine.services = &set_;
}

GameServices::~GameServices() = default;
