/*
 * Holds the command table and the code behind the play, run, dump, reset and bot commands. The
 * parser calls a row's option function to fill in Options, and later its run function receives
 * them as const and returns the process exit code. The headless script commands open the settings
 * without a file before they build an App, then drive it through a ScenarioRunner. The bot builds
 * a new App for each level instead.
 */
#include "app/Frontends.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/Icon.h"
#include "app/Play.h"
#include "app/RangeCommand.h"
#include "app/Scenario.h"
#include "app/Soak.h"
#include "platform/core/ContentRegistry.h"
#include "platform/settings/PlayerSettings.h"
#include "platform/store/HunterLog.h"
#include "platform/store/PlayerState.h"
#include "shooting/Bot.h"

namespace tl {

namespace {

// Assigns a one-element list, so run_script can read args.at(0); the argument is required and must
// name an existing file. The footer adds the scenario commands to this command's help.
void script_argument(CLI::App& sub, Options& o) {
  sub.add_option_function<std::string>("SCRIPT", [&o](const std::string& s) { o.args = {s}; }, "scenario file")
      ->required()
      ->check(CLI::ExistingFile)
      ->type_name("");
  sub.footer(ScenarioRunner::commands_help());
}

// Left out, the script leaves args empty, which is how run_dump knows to open the first scene by
// itself.
void optional_script_argument(CLI::App& sub, Options& o) {
  sub.add_option_function<std::string>("SCRIPT", [&o](const std::string& s) { o.args = {s}; },
                                       "scenario to run before the dump")
      ->check(CLI::ExistingFile)
      ->type_name("");
}

void play_options(CLI::App& sub, Options& o) {
  sub.add_option("--record", o.record, "write the inputs as a script that `run` replays")->check(CLI::Validator([](std::string& s) { return s.empty() ? std::string("cannot be empty") : std::string(); }, ""))->type_name("FILE");
}

void icon_options(CLI::App& sub, Options& o) {
  sub.add_option_function<std::string>("FILE", [&o](const std::string& s) { o.args = {s}; }, "PNG file to write")
      ->required()
      ->type_name("");
  sub.add_option("--size", o.icon_size, "pixels square (default 256)")->check(CLI::Range(16, 1024))->type_name("N");
}

void soak_options(CLI::App& sub, Options& o) {
  sub.add_option("--minutes", o.minutes, "how long to play, 0.01 to 10000 (default 1)")
      ->check(CLI::Range(0.01, 10000.0))
      ->type_name("N");
}

// The range starts at 1, so the default 0 in o.levels can only mean that the option was not given,
// and run_bot reads it as all levels.
void bot_options(CLI::App& sub, Options& o) {
  const int count = ContentRegistry::content_sizes().levels;
  sub.add_option("--levels", o.levels, "play levels 1 to N (default all " + std::to_string(count) + ")")
      ->check(CLI::Range(1, count))
      ->type_name("N");
}

void gallery_argument(CLI::App& sub, Options& o) {
  sub.add_option_function<std::string>("FILE", [&o](const std::string& s) { o.args = {s}; }, "PNG file to write")
      ->required()
      ->type_name("");
}

}  // namespace

// Built on the first call and kept for the life of the program, so pointers to its rows stay
// valid. A null option function means the command takes just the common options.
const std::vector<Command>& commands() {
  static const std::vector<Command> table{
      {"play", "open the game window (what `timberline` alone does)", &play_options, &run_play},
      {"run", "run a scenario script headless (exit 0 passed, 1 failed, 2 error)", &script_argument, &run_script},
      {"bot", "play levels headless by itself and print each outcome", &bot_options, &run_bot},
      {"dump", "print the scene tree as JSON (after SCRIPT, if given); logs go to standard error",
       &optional_script_argument, &run_dump},
      {"reset", "delete the player's stored progress", nullptr, &run_reset},
      {"icon", "draw the game's icon to a PNG file (offscreen)", &icon_options, &run_icon},
      {"soak", "play headless with random input for --minutes, checking the game's rules as it goes",
       &soak_options, &run_soak},
      {"gallery", "draw every animal and rifle on one sheet, headless", &gallery_argument, &run_gallery},
      {"range", "print a rifle's range card, measured on a flat range", &range_argument, &run_range},
  };
  return table;
}

int run_play(const Options& o) { return play_in_window(o); }

int run_script(const Options& o) {
  // Headless: the player's settings file is the window's; only this run's overrides apply.
  Settings::get().open({}, o.settings);
  App app(o);
  ScenarioRunner runner(app);
  auto r = runner.run_file(o.args.at(0));
  // A script that dumps the scene keeps standard output for the JSON alone.
  std::fprintf(r.exit_code == 0 && !runner.dumped() ? stdout : stderr, "%s\n", r.message.c_str());
  // The script's own exit code becomes the program's, after its message has been printed.
  return r.exit_code;
}

int run_dump(const Options& o) {
  Settings::get().open({}, o.settings);
  App app(o);
  ScenarioRunner runner(app);
  if (!o.args.empty()) {
    auto r = runner.run_file(o.args[0]);
    // A failed script ends here with its message on standard error, so no JSON is printed for a
    // scene that did not get where the script meant it to.
    if (r.exit_code != 0) {
      std::fprintf(stderr, "%s\n", r.message.c_str());
      return r.exit_code;
    }
  } else {
    // One frame runs after the scene opens, so the dump shows the tree after an update.
    app.start();
    app.frame(o.frame_time);
  }
  std::puts(runner.dump_json().c_str());
  return 0;
}

int run_reset(const Options& o) {
  App app(o);
  // The hunter's log is progress too: open its table so the reset clears it.
  app.store().table<HunterLog>();
  // Must come after the table is opened above, or the log would be left out of the clearing.
  app.store().delete_all();
  std::printf("timberline: player data cleared\n");
  return 0;
}

// Plays each level in each environment with a fresh run of the game, as a player opening
// the gameplay scene would, and prints the outcome of every one.
int run_bot(const Options& o) {
  // With --snow just the snow runs are played; otherwise the whole level range is played in the
  // forest and then again in snow, so --levels 5 gives 10 runs.
  std::vector<bool> environments = o.snow ? std::vector<bool>{true} : std::vector<bool>{false, true};
  int first = o.level ? *o.level : 0;
  // A given --level sets both ends and --levels is then ignored. Otherwise the count becomes a
  // last index: --levels 5 plays indexes 0 to 4, printed as levels 1 to 5.
  int last = o.level ? *o.level : (o.levels > 0 ? o.levels : ContentRegistry::content_sizes().levels) - 1;
  int played = 0, won = 0;
  double simulated = 0;
  auto start = std::chrono::steady_clock::now();
  for (bool snow : environments) {
    for (int level = first; level <= last; ++level) {
      // Works on a copy so that one run's level, environment and scene do not carry over to the
      // next. The scene is fixed to Game_Play whatever --scene says, and echoing the game log
      // follows --verbose, not --quiet.
      Options lo = o;
      lo.level = level;
      lo.snow = snow;
      lo.scene = "Game_Play";
      lo.quiet = !o.verbose;
      // Lives for one pass of the loop, so each run's engine and store are gone before the next
      // App is built.
      App app(lo);
      app.start();
      BotOptions bo;
      bo.frame_time = o.frame_time;
      if (o.verbose) bo.log = [](const std::string& line) { std::printf("  %s\n", line.c_str()); };
      BotResult r;
      auto t0 = std::chrono::steady_clock::now();
      bool ok = bot_play_level(app.engine(), bo, &r);
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // Play time is the frame count times the fixed step: 1200 frames at 1/60 s make 20 s,
      // however long the machine took.
      double sim = static_cast<double>(app.engine().time().frame_count) * o.frame_time;
      simulated += sim;
      ++played;
      won += ok ? 1 : 0;
      std::printf("level %2d %-6s %s: %d shot%s, %d kill%s, %.1f s of play in %.2f s (%s)\n", level + 1,
                  snow ? "snow" : "forest", ok ? "WON " : "LOST", r.shots, r.shots == 1 ? "" : "s", r.kills,
                  r.kills == 1 ? "" : "s", sim, wall, r.reason.c_str());
      // Flushed for each level so that progress shows during a long run, even when the output is
      // piped.
      std::fflush(stdout);
    }
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("bot: won %d of %d levels; %.0f s of play simulated in %.1f s (%.0f times real time)\n", won, played,
              simulated, wall, wall > 0 ? simulated / wall : 0.0);
  // A single lost level makes the whole command exit with 1.
  return won == played ? 0 : 1;
}

}  // namespace tl
