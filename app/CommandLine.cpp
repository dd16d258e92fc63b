/*
 * Turns the program's arguments into an Options and a decision to run or to exit, then calls the
 * matching row of the command table. The parser prints nothing itself: it hands back texts and an
 * exit code, and timberline_main writes them out. Each validator answers with an empty string to
 * accept and a message to refuse, and the conversions that follow count on that check having
 * passed. The content sizes are read before parsing, because the limits and help text of --level
 * are built from them.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "app/Frontends.h"
#include "platform/core/ContentRegistry.h"
#include "platform/settings/PlayerSettings.h"
#include "platform/store/PlayerState.h"
#include "services/GameSettings.h"

#ifndef TL_VERSION
// Without a version from the build, --version prints "timberline 0".
#define TL_VERSION "0"
#endif

namespace tl {

std::string version_text() { return std::string("timberline ") + TL_VERSION; }

namespace {

// A whole number in [lo, hi], read in full: "12x", "1e3" and anything that would wrap are refused.
CLI::Validator whole_number(long long lo, long long hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        long long v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // Empty text, a leading plus or a leading space fails through ec. So does a number too
        // large for long long, which leaves v at 0, a value the range test alone could accept.
        if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi)
          return "takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" + s + "\"";
        return {};
      },
      "");
}

CLI::Validator seconds(double lo, double hi) {
  return CLI::Validator(
      [lo, hi](std::string& s) -> std::string {
        std::istringstream in(s);
        double v = 0;
        std::ostringstream range;
        range << lo << " to " << hi;
        // The read must also reach the end of the text: "0.5" does, while "0.5s" stops at the s
        // with eof unset and is refused. A NaN would slip past both comparisons, hence the
        // isfinite test.
        if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < lo || v > hi)
          return "takes seconds from " + range.str() + ", not \"" + s + "\"";
        return {};
      },
      "");
}

CLI::Validator not_empty() {
  return CLI::Validator([](std::string& s) -> std::string { return s.empty() ? "cannot be empty" : ""; }, "");
}

// The match is exact, case included. Both the choices and the joined list, such as
// "none|lan|carrier", are captured by value, because the validator is used after this function has
// returned.
CLI::Validator one_of(std::vector<std::string> allowed) {
  std::string list;
  for (const auto& a : allowed) list += (list.empty() ? "" : "|") + a;
  return CLI::Validator(
      [allowed, list](std::string& s) -> std::string {
        for (const auto& a : allowed)
          if (s == a) return {};
        return "takes " + list + ", not \"" + s + "\"";
      },
      "");
}

// Collects the names while it searches, so a refusal can list every scene; the registry is read
// when the check runs, not when the option is added.
CLI::Validator scene_name() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        std::string names;
        for (const auto& sc : ContentRegistry::scenes()) {
          if (sc.name == s) return {};
          names += (names.empty() ? "" : ", ") + sc.name;
        }
        return "no scene \"" + s + "\" in the game (scenes: " + names + ")";
      },
      "");
}

// Only tests the text. The option keeps the string as typed, and App passes it to the device's
// clock override.
CLI::Validator local_time() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        return Device::parse_iso_time(s) ? "" : "takes a local time like 2026-12-23T10:00:00, not \"" + s + "\"";
      },
      "");
}

// KEY=VALUE for a known setting with a value it accepts.
CLI::Validator setting() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        size_t eq = s.find('=');
        // The split is at the first equals sign, so a value may hold more of them. An empty key is
        // refused here, while an empty value ("KEY=") goes on to the setting's own check.
        if (eq == std::string::npos || eq == 0) return "takes KEY=VALUE, not \"" + s + "\"";
        std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        if (is_player_setting(key)) {
          PlayerSettings trial;
          // A key may move from its default action for the run; only the key itself is checked here.
          trial.keys.clear();
          if (auto msg = trial.set(key, value)) return *msg;
          return {};
        }
        // The value is tried on a local copy, so checking an argument leaves the live settings as
        // they were.
        GameSettings trial = GameSettings::get();
        if (auto msg = trial.set(key, value)) return *msg;
        return {};
      },
      "");
}

// Reports no error, so the text must have passed whole_number first: "abc" would come back as 0
// and "12x" as 12.
long long to_ll(const std::string& s) {
  long long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The options every command takes, on the program and on each command, so they may stand
// before or after the command's name and each command's --help lists them.
void add_common_options(CLI::App& a, Options& o) {
  a.add_option("--data-dir", o.data_dir, "where the player's data lives (default: $XDG_DATA_HOME/timberline)")
      ->check(not_empty())
      ->type_name("DIR");
  a.add_flag("--fresh", o.fresh, "start from an empty player store (the old one is cleared)");
  // The number goes through long long because the top seed, 4294967295, does not fit an int; the
  // range check makes the cast to uint32_t exact.
  a.add_option_function<std::string>(
       "--seed", [&o](const std::string& s) { o.seed = static_cast<uint32_t>(to_ll(s)); }, "random seed, 0 to 4294967295 (default 12345)")
      ->check(whole_number(0, 4294967295LL))
      ->type_name("N");
  a.add_option("--scene", o.scene, "start in that scene instead of the splash")->check(scene_name())->type_name("NAME");
  // The callback runs only when the option is given, so o.level otherwise stays empty and App
  // leaves the current level index alone. With 10 levels the accepted indexes are 0 to 9.
  a.add_option_function<std::string>(
       "--level", [&o](const std::string& s) { o.level = static_cast<int>(to_ll(s)); },
       "level index 0-" + std::to_string(ContentRegistry::content_sizes().levels - 1) +
           " for a directly opened gameplay scene")
      ->check(whole_number(0, ContentRegistry::content_sizes().levels - 1))
      ->type_name("N");
  a.add_flag("--snow", o.snow, "the snow environment for a directly opened gameplay scene");
  a.add_option("--reachability", o.reachability, "pretend the network is in this state")
      ->check(one_of({"none", "lan", "carrier"}))
      ->type_name("none|lan|carrier");
  a.add_option_function<std::string>(
       "--memory-mb", [&o](const std::string& s) { o.memory_mb = static_cast<int>(to_ll(s)); },
       "pretend the device has N MB of memory")
      ->check(whole_number(1, 16LL * 1024 * 1024))
      ->type_name("N");
  a.add_option("--clock", o.clock, "pretend the local clock reads this (2026-12-23T10:00:00)")
      ->check(local_time())
      ->type_name("ISO-TIME");
  a.add_option("--ads", o.ads, "which ad network serves (default house)")
      ->check(one_of({"house", "none", "scripted"}))
      ->type_name("house|none|scripted");
  a.add_option_function<std::string>(
       "--frame-time", [&o](const std::string& s) { o.frame_time = std::stof(s); },
       "headless frame length in seconds, 0.0001 to 1 (default 1/60)")
      ->check(seconds(0.0001, 1))
      ->type_name("S");
  // Order matters in this chain: CLI11 runs check and each in the order they are added, so a pair
  // is stored only after setting() has accepted it and the equals sign is known to exist. Repeated
  // options are kept in the order given.
  a.add_option("--set", "override a setting for this run (sound.master, keys.reload, privacy_url ...); repeatable")
      ->check(setting())
      ->type_name("KEY=VALUE")
      ->take_all()
      ->each([&o](const std::string& s) {
        size_t eq = s.find('=');
        o.settings.push_back({s.substr(0, eq), s.substr(eq + 1)});
      });
  a.add_flag("-v,--verbose", o.verbose, "print every scenario command as it runs");
  a.add_flag("-q,--quiet", o.quiet, "do not echo the game log");
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<Command>& commands) {
  // Starts with run false and exit code 0, so an early return means "print and leave" unless it
  // sets another code.
  ParsedCommandLine r;
  Options& o = r.options;
  CLI::App app("Timberline, a hunting game. With no command it opens the game window.", "timberline");
  app.set_version_flag("--version", version_text());
  app.require_subcommand(0, 1);
  add_common_options(app, o);
  // Pairs each CLI11 subcommand with its table row. The pointers refer into the caller's vector
  // and are used only during this call.
  std::vector<std::pair<CLI::App*, const Command*>> subs;
  for (const Command& c : commands) {
    CLI::App* sub = app.add_subcommand(c.name, c.summary);
    add_common_options(*sub, o);
    if (c.add_options) c.add_options(*sub, o);
    subs.push_back({sub, &c});
  }
  CLI::App* help = app.add_subcommand("help", "show this text, or one command's (help COMMAND)");
  std::string help_on;
  help->add_option("COMMAND", help_on, "the command to explain")->type_name("");

  // Taken before parsing because CLI11's help() describes the selected subcommand once there is
  // one, which after "help" would be the help command itself.
  const std::string main_help = app.help();
  // CLI11 takes arguments from the back of the vector it is given, so they go in last to first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  std::ostringstream out, err;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) {  // --help or --version
      app.exit(e, out, err);
      r.out = out.str();
      r.err = err.str();
      r.exit_code = 0;
      return r;
    }
    // Every usage error exits with 2, in place of the separate codes CLI11 gives its error types.
    r.err = "timberline: " + std::string(e.what()) + "\nRun 'timberline --help' (or 'timberline COMMAND --help') for the options.\n";
    r.exit_code = 2;
    return r;
  }
  if (*help) {
    r.out = main_help;
    if (help_on.empty()) return r;
    for (auto& [sub, c] : subs)
      if (help_on == c->name) {
        r.out = sub->help("timberline");
        return r;
      }
    // An unknown name leaves standard output empty: the main help stored above is dropped and only
    // the error is shown.
    r.out.clear();
    r.err = "timberline: no command \"" + help_on + "\"\nRun 'timberline --help' for the commands.\n";
    r.exit_code = 2;
    return r;
  }
  // With no subcommand this default stands; since at most one is allowed, the loop below replaces
  // it at most once.
  o.command = "play";
  for (auto& [sub, c] : subs)
    if (*sub) o.command = c->name;
  r.run = true;
  return r;
}

int timberline_main(int argc, char** argv) {
  // The level and rifle files are read first: a bad entry stops here, with its line.
  try {
    // Called for its effect alone: the result is dropped, and an exception becomes a message and
    // exit code 2 before any option is built.
    ContentRegistry::content_sizes();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "timberline: %s\n", e.what());
    return 2;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<Command>& table = commands();
  ParsedCommandLine p = parse_command_line(args, table);
  std::fputs(p.out.c_str(), stdout);
  std::fputs(p.err.c_str(), stderr);
  if (!p.run) return p.exit_code;
  for (const Command& c : table)
    if (p.options.command == c.name) return c.run(p.options);
  // Reached only if no row bears the chosen name, which takes a table without "play", as every
  // other name comes from the table itself.
  return 2;
}

}  // namespace tl
