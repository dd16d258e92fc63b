#include "app/App.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/ContentRegistry.h"
#include "state/Global_Scripts.h"

namespace tl {

std::string usage_text() {
  return "usage: timberline <command> [options]\n"
         "\n"
         "commands:\n"
         "  play                 open the game window\n"
         "  run SCRIPT           run a scenario script headless (exit 0 passed, 1 failed, 2 error)\n"
         "  bot                  play levels headless by itself and print each outcome\n"
         "  reset                delete the player's stored progress\n"
         "  help                 show this text\n"
         "\n"
         "options:\n"
         "  --data-dir DIR       where the player's data lives (default: $XDG_DATA_HOME/timberline)\n"
         "  --fresh              start from an empty player store (the old one is cleared)\n"
         "  --seed N             random seed (default 12345)\n"
         "  --scene NAME         start in that scene instead of the splash\n"
         "  --level N            level index 0-19 for a directly opened gameplay scene\n"
         "  --snow               the snow environment for a directly opened gameplay scene\n"
         "  --reachability R     none | lan | carrier (overrides the network check)\n"
         "  --memory-mb N        pretend the device has N MB of memory\n"
         "  --clock ISO-TIME     pretend the local clock reads this (2026-12-23T10:00:00)\n"
         "  --ads KIND           house | none | scripted (default house)\n"
         "  --frame-time S       headless frame length in seconds (default 1/60)\n"
         "  --levels N           bot: play levels 0..N-1 (default 20)\n"
         "  --set KEY=VALUE      override a game setting (privacy_url, share_text ...)\n"
         "  --record FILE        play: write the inputs as a replayable script\n"
         "  -v, --verbose        print every scenario command as it runs\n"
         "  -q, --quiet          do not echo the game log\n";
}

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
  Options o;
  std::vector<std::string> a(argv + 1, argv + argc);
  auto need = [&](size_t& i, const std::string& flag) -> std::optional<std::string> {
    if (i + 1 >= a.size()) {
      error = flag + " needs a value";
      return std::nullopt;
    }
    return a[++i];
  };
  auto to_int = [&](const std::string& s, const std::string& flag) -> std::optional<int> {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || s.empty()) {
      error = flag + " takes a whole number, not \"" + s + "\"";
      return std::nullopt;
    }
    return static_cast<int>(v);
  };
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& s = a[i];
    if (s == "--data-dir") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      o.data_dir = *v;
    } else if (s == "--fresh") {
      o.fresh = true;
    } else if (s == "--seed") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      auto n = to_int(*v, s);
      if (!n) return std::nullopt;
      o.seed = static_cast<uint32_t>(*n);
    } else if (s == "--scene") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      o.scene = *v;
    } else if (s == "--level") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      auto n = to_int(*v, s);
      if (!n) return std::nullopt;
      if (*n < 0 || *n > 19) {
        error = "--level takes a level index from 0 to 19";
        return std::nullopt;
      }
      o.level = *n;
    } else if (s == "--snow") {
      o.snow = true;
    } else if (s == "--reachability") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      if (*v != "none" && *v != "lan" && *v != "carrier") {
        error = "--reachability takes none, lan or carrier";
        return std::nullopt;
      }
      o.reachability = *v;
    } else if (s == "--memory-mb") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      auto n = to_int(*v, s);
      if (!n) return std::nullopt;
      if (*n <= 0) {
        error = "--memory-mb takes a positive number";
        return std::nullopt;
      }
      o.memory_mb = *n;
    } else if (s == "--clock") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      if (!Device::parse_iso_time(*v)) {
        error = "--clock takes a local time like 2026-12-23T10:00:00, not \"" + *v + "\"";
        return std::nullopt;
      }
      o.clock = *v;
    } else if (s == "--ads") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      if (*v != "house" && *v != "none" && *v != "scripted") {
        error = "--ads takes house, none or scripted";
        return std::nullopt;
      }
      o.ads = *v;
    } else if (s == "--frame-time") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      char* end = nullptr;
      float f = std::strtof(v->c_str(), &end);
      if (!end || *end || !(f > 0 && f <= 1)) {
        error = "--frame-time takes seconds between 0 and 1";
        return std::nullopt;
      }
      o.frame_time = f;
    } else if (s == "--levels") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      auto n = to_int(*v, s);
      if (!n) return std::nullopt;
      if (*n < 1 || *n > 20) {
        error = "--levels takes 1 to 20";
        return std::nullopt;
      }
      o.levels = *n;
    } else if (s == "--set") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      size_t eq = v->find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--set takes KEY=VALUE";
        return std::nullopt;
      }
      o.settings.push_back({v->substr(0, eq), v->substr(eq + 1)});
    } else if (s == "--record") {
      auto v = need(i, s);
      if (!v) return std::nullopt;
      o.record = *v;
    } else if (s == "-v" || s == "--verbose") {
      o.verbose = true;
    } else if (s == "-q" || s == "--quiet") {
      o.quiet = true;
    } else if (s == "-h" || s == "--help") {
      o.command = "help";
    } else if (!s.empty() && s[0] == '-') {
      error = "unknown option " + s;
      return std::nullopt;
    } else if (o.command.empty()) {
      o.command = s;
    } else {
      o.args.push_back(s);
    }
  }
  return o;
}

// The game's statics hold for a whole run. A program that starts several runs in one
// process (the bot, tests) gets each one at its launch values: they are noted before the
// first run and put back before every later one.
void restore_launch_statics() {
  struct Saved {
    const FieldInfo* field;
    Value value;
  };
  static std::vector<Saved> saved;
  static bool noted = false;
  if (!noted) {
    noted = true;
    for (auto& [name, type] : TypeRegistry::get().all())
      for (auto& f : type->fields)
        if (f.is_static && f.set) saved.push_back({&f, f.get(nullptr)});
    return;
  }
  for (auto& s : saved) s.field->set(nullptr, s.value);
}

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
  services_ = std::make_unique<GameServices>(*engine_, device_, GameServices::Config{o.ads, dir, o.settings}, &problems);
  for (const std::string& p : problems) std::fprintf(stderr, "timberline: %s\n", p.c_str());
  ContentRegistry::install(*engine_);
  Global_Scripts::reset_for_new_run();
  restore_launch_statics();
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
