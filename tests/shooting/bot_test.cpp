// The bot plays real levels of the gameplay scene to the win screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "level/DamageManager.h"
#include "level/LevelsHandler.h"
#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "services/Game_Handler.h"
#include "shooting/Bot.h"
#include "shooting/follow.h"
#include "shooting/Gun.h"
#include "shooting/bulletRayHit.h"
#include "state/Global_Scripts.h"

namespace {

// Holds plain values, because the engine and store of the run are gone once play returns.
struct BotRun {
  bool won;
  tl::BotResult result;
  int coins;
};

// Plays one level from a fresh engine and store, so Coins at the end is what this run earned. The
// statics are reset first and the level and snow chosen after that, all before the scene opens.
BotRun play(int level, bool snow) {
  tl::Engine e;
  e.echo_log = false;
  auto store = tl::Store::in_memory();
  e.store = store.get();
  tl::Device dev;
  dev.set_memory_mb_override(3000);
  e.device = &dev;
  tl::ContentRegistry::install(e);
  Global_Scripts::reset_for_new_run();
  Global_Scripts::CurrLevelIndex = level;
  Game_Handler::Snow = snow;
  DamageManager::KilledAnimal = 0;
  LevelsHandler::isInfrared = false;
  follow::followChk = false;
  Gun::camDetachChk = false;
  bulletRayHit::Bullet_hitted = false;
  e.open_scene("Game_Play");
  BotRun r{};
  tl::BotOptions o;
  r.won = tl::bot_play_level(e, o, &r.result);
  r.coins = store->get_int("Coins", 0);
  return r;
}

TEST(Bot, WinsTheFirstForestLevelWithPaidShots) {
  BotRun r = play(0, false);
  EXPECT_TRUE(r.won) << r.result.reason;
  EXPECT_GE(r.result.kills, 1);
  // Expects at least one shot for each kill.
  EXPECT_GE(r.result.shots, r.result.kills);
  EXPECT_GT(r.coins, 0);
}

struct EveryLevel : ::testing::TestWithParam<std::tuple<int, bool>> {};

// The floor of 150 is the body reward, the lowest in the zone table of the bullet tests: three
// kills need at least 450 coins.
TEST_P(EveryLevel, BotWins) {
  auto [level, snow] = GetParam();
  BotRun r = play(level, snow);
  EXPECT_TRUE(r.won) << "level " << level << (snow ? " snow: " : " forest: ") << r.result.reason;
  // Every kill went through a zone that paid.
  EXPECT_GE(r.coins, 150 * r.result.kills);
  printf("level %d %s: %d shots, %d kills, %d coins, %.1f s\n", level, snow ? "snow" : "forest", r.result.shots,
         r.result.kills, r.coins, r.result.real_seconds);
}

// The end of Range is exclusive, so levels 0 to 19 each run with and without snow, 40 runs in all.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Combine(::testing::Range(0, 20), ::testing::Bool()),
                         [](const auto& info) {
                           // Test names must be unique and free of spaces and punctuation, so
                           // level 7 with snow becomes Level7Snow.
                           return "Level" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "Snow" : "Forest");
                         });

// The bot has to refuse by scene name and give its reason; the empty scene has no level to play.
TEST(Bot, DoesNotPlayOutsideTheGameplayScene) {
  tl::Engine e;
  e.echo_log = false;
  e.register_scene("Elsewhere", 0, [](tl::Scene&) {});
  e.open_scene("Elsewhere");
  tl::BotResult r;
  EXPECT_FALSE(tl::bot_play_level(e, {}, &r));
  EXPECT_EQ(r.reason, "the active scene is not Game_Play");
}

}  // namespace
