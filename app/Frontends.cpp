#include "app/Frontends.h"

#include <chrono>
#include <cstdio>

#include "app/Play.h"
#include "shooting/Bot.h"

namespace tl {

int run_play(const Options& o) { return play_in_window(o); }

// Plays each level in each environment with a fresh run of the game, as a player opening
// the gameplay scene would, and prints the outcome of every one.
int run_bot(const Options& o) {
  std::vector<bool> environments = o.snow ? std::vector<bool>{true} : std::vector<bool>{false, true};
  int first = o.level ? *o.level : 0;
  int last = o.level ? *o.level : o.levels - 1;
  int played = 0, won = 0;
  double simulated = 0;
  auto start = std::chrono::steady_clock::now();
  for (bool snow : environments) {
    for (int level = first; level <= last; ++level) {
      Options lo = o;
      lo.level = level;
      lo.snow = snow;
      lo.scene = "Game_Play";
      lo.quiet = !o.verbose;
      App app(lo);
      app.start();
      BotOptions bo;
      bo.frame_time = o.frame_time;
      if (o.verbose) bo.log = [](const std::string& line) { std::printf("  %s\n", line.c_str()); };
      BotResult r;
      auto t0 = std::chrono::steady_clock::now();
      bool ok = bot_play_level(app.engine(), bo, &r);
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      double sim = static_cast<double>(app.engine().time().frame_count) * o.frame_time;
      simulated += sim;
      ++played;
      won += ok ? 1 : 0;
      std::printf("level %2d %-6s %s: %d shot%s, %d kill%s, %.1f s of play in %.2f s (%s)\n", level + 1,
                  snow ? "snow" : "forest", ok ? "WON " : "LOST", r.shots, r.shots == 1 ? "" : "s", r.kills,
                  r.kills == 1 ? "" : "s", sim, wall, r.reason.c_str());
      std::fflush(stdout);
    }
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("bot: won %d of %d levels; %.0f s of play simulated in %.1f s (%.0f times real time)\n", won, played,
              simulated, wall, wall > 0 ? simulated / wall : 0.0);
  return won == played ? 0 : 1;
}

}  // namespace tl
