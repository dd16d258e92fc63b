#include "app/App.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/ContentRegistry.h"
#include "platform/settings/PlayerSettings.h"
#include "state/GameState.h"
#include "state/Global_Scripts.h"

namespace tl {

std::vector<std::function<void(App&)>>& App::setup_hooks() {
  static std::vector<std::function<void(App&)>> hooks;
  return hooks;
}

App::App(const Options& o) : opts_(o) {
  std::filesystem::path dir = o.data_dir.empty() ? Store::default_data_dir() : std::filesystem::path(o.data_dir);
  store_ = Store::open(dir, &store_message_);
  if (!store_) store_ = Store::in_memory();
  // The store has already said what went wrong, on stderr; the text stays for the window.
  if (o.fresh) store_->delete_all();

  if (!o.reachability.empty())
    device_.set_reachability_override(o.reachability == "none"  ? Reachability::NotReachable
                                      : o.reachability == "lan" ? Reachability::ViaLocalArea
                                                                : Reachability::ViaCarrier);
  if (o.memory_mb) device_.set_memory_mb_override(*o.memory_mb);
  if (!o.clock.empty()) device_.set_clock_override(o.clock);

  engine_ = std::make_unique<Engine>();
  engine_->echo_log = !o.quiet;
  engine_->random().seed(o.seed);
  engine_->store = store_.get();
  engine_->device = &device_;
  std::vector<std::string> problems;
  // The player's own settings (sound, look, keys, display) are the window's; the rest are the services'.
  std::vector<std::pair<std::string, std::string>> service_settings;
  for (auto& kv : o.settings)
    if (!is_player_setting(kv.first)) service_settings.push_back(kv);
  services_ = std::make_unique<GameServices>(*engine_, device_, GameServices::Config{o.ads, dir, service_settings}, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "timberline: %s\n", p.c_str());
  ContentRegistry::install(*engine_);
  // Each App is a run: it starts from a fresh game state, as a launch would.
  GameState::begin_run();
  if (o.level) Global_Scripts::CurrLevelIndex = *o.level;
  if (o.snow) {
    // The environment flag lives on the gameplay dressing class.
    if (const TypeInfo* t = TypeRegistry::get().find("Game_Handler"))
      if (const FieldInfo* f = t->find_field("Snow"); f && f->set) f->set(nullptr, Value(true));
  }
  for (auto& hook : setup_hooks()) hook(*this);
}

App::~App() {
  engine_.reset();
  if (store_) store_->checkpoint_passive();
}

void App::start(const std::string& scene_override) {
  std::string name = !scene_override.empty() ? scene_override : opts_.scene;
  if (name.empty()) name = engine_->scene_name_at(0);
  if (name.empty()) {
    std::fprintf(stderr, "timberline: no scenes are built in\n");
    return;
  }
  engine_->open_scene(name);
}

void App::frame(float dt, const std::function<void()>& render) { engine_->frame(dt, render); }

}  // namespace tl
