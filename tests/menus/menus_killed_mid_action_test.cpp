// A phone may kill the game at any instant. Killing it again and again while it
// claims daily rewards, pays shots, completes levels and buys rifles must never
// leave half of one of those actions in the saved player data.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "menus/DailyRewards.h"
#include "menus/DailyRewardsInterface.h"
#include "platform/store/PlayerState.h"
#include "shooting/ZoneRewards.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

namespace fs = std::filesystem;
namespace ps = tl::player_state;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 250;  // action rounds per run of the game
constexpr int kRiflePrices[] = {0, 500, 1000, 3000, 5000, 7000, 10000, 12000, 15000, 20000};

class KilledMidAction : public Launch {
 protected:
  void TearDown() override {
    Launch::TearDown();
    std::error_code ec;
    for (const fs::path& d : dirs_) fs::remove_all(d, ec);
  }

  fs::path fresh_dir() {
    char name[] = "/tmp/tl-kill-XXXXXX";
    dirs_.emplace_back(mkdtemp(name));
    return dirs_.back();
  }

  // A launch of the game on a real store file in `dir`, at the main menu.
  void launch_on(const fs::path& dir) {
    Launch::TearDown();
    Launch::SetUp();
    store = tl::Store::open(dir);
    ASSERT_TRUE(store->persistent());
    engine->store = store.get();
    open("MainMenu");
  }

  // Everything stored, as one comparable text.
  std::string saved_state() const {
    std::string out;
    for (const tl::Store::Entry& e : store->entries())
      out += e.key + "=" + (e.type == tl::Store::Type::Int ? std::to_string(e.int_value) : e.text_value) + "\n";
    return out;
  }

  // The player's actions, each one made the way the game makes it; `after` runs
  // after every action.
  template <class After>
  void play(After after) {
    DailyRewards& series = *DailyRewards::instance;
    auto& panel = *engine->find_first<DailyRewardsInterface>(true);
    int next_rifle = 1;
    for (int round = 0; round < kRounds; ++round) {
      series.AdvanceDebugDay();
      series.CheckRewards();
      panel.ButtonClaimFunc();
      after();
      pay_zone_reward(*engine, kShotZones[static_cast<size_t>(round) % kShotZones.size()]);
      after();
      store->atomically([&] { ps::complete_level(*store, store->get_int(ps::kUnlocked)); });
      after();
      if (next_rifle < static_cast<int>(std::size(kRiflePrices)) && ps::buy_rifle(*store, next_rifle, kRiflePrices[next_rifle])) {
        ++next_rifle;
        after();
      }
    }
  }

  std::vector<fs::path> dirs_;
};

TEST_F(KilledMidAction, NoActionIsEverHalfSaved) {
  // Every state the saved data may be in: the one at the menu and the one after each action.
  std::set<std::string> whole;
  launch_on(fresh_dir());
  const std::string at_menu = saved_state();
  whole.insert(at_menu);
  int actions = 0;
  const auto t0 = Clock::now();
  play([&] {
    whole.insert(saved_state());
    ++actions;
  });
  const auto per_action = (Clock::now() - t0) / actions;
  const std::string finished = saved_state();
  ASSERT_GT(whole.size(), static_cast<size_t>(kRounds * 2));

  // The child tells the parent after each action; the kill falls after a random
  // number of them, a random part of one action later. Counting actions rather than
  // timing the whole run keeps the kills among the actions on a busy machine too.
  std::mt19937 rng(12);
  int killed_mid_run = 0, runs = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    const fs::path dir = fresh_dir();
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      launch_on(dir);
      play([&] {
        if (write(progress[1], "a", 1) != 1) _exit(3);
      });
      _exit(0);
    }
    close(progress[1]);
    const int kill_after = std::uniform_int_distribution<int>(0, actions - 2)(rng);
    bool reached = true;
    for (int done = 0; done < kill_after && reached; ++done) {
      char byte = 0;
      reached = read(progress[0], &byte, 1) == 1;
    }
    const auto delay = std::uniform_int_distribution<long long>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(per_action).count())(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    kill(child, SIGKILL);
    close(progress[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << "the game stopped before its " << kill_after << "th action";
    ++runs;

    store = tl::Store::open(dir);
    engine->store = store.get();
    const std::string found = saved_state();
    ASSERT_TRUE(whole.count(found)) << "after run " << runs << " the saved data holds half an action:\n" << found;
    if (found != finished && found != at_menu) ++killed_mid_run;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The check above means something only if kills landed among the actions.
  EXPECT_GT(killed_mid_run, runs / 2) << runs << " runs";
  std::printf("%d runs, %d killed among the actions\n", runs, killed_mid_run);
}

}  // namespace
}  // namespace menus_test
