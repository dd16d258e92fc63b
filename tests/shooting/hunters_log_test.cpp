// The hunter's log: kills on the range go on it with their shot's coins, what the log
// screen reads from it, and a process killed mid-hunt again and again that never
// leaves a kill without its coins or coins without their row.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>

#include "platform/shooting/ScriptControls.h"
#include "platform/store/HunterLog.h"
#include "shooting/KillLedger.h"
#include "shooting/ShotPath.h"
#include "tests/shooting/ShootingRange.h"
#include "tests/store/TempDir.h"

namespace {

using tl::HunterLog;
using tl::testing::TempDir;
using tl::KillEntry;

// Coins and the killed flag keep their defaults, since the log sets them when the kill is
// recorded. An empty zone leaves the zone to the paid hit that the kill is joined to.
KillEntry kill(const std::string& kind, float kg, float metres, const std::string& zone) {
  KillEntry k;
  k.kind = kind;
  k.weight_kg = kg;
  k.distance_m = metres;
  k.zone = zone;
  return k;
}

TEST(HuntersLog, KillsKeepTheCoinsTheirShotPaidAcrossReopeningAndResetClearsThem) {
  TempDir dir;
  {
    auto store = tl::Store::open(dir.path());
    HunterLog& log = store->table<HunterLog>();
    // The balance and the hit's row are written as one action, and the row's id is handed out so
    // that the kill can find it later.
    int64_t hit = store->atomically([&] {
      store->set_int("Coins", 350);
      return log.paid_hit(*store, "Heart", 350, "2026-12-24T10:00:00");
    });
    // The id joins the kill to the row of its paid hit: the result is one row with kind Deer from
    // the kill and zone Heart and 350 coins from the hit.
    log.kill(*store, hit, kill("Deer", 80, 120, ""));
    // A kill whose shot paid nothing, and a paid hit that never killed.
    log.kill(*store, 0, kill("Moose", 400, 60, "Body"));
    // The id is dropped here, so no kill ever claims this row and it stays a paid hit.
    store->atomically([&] {
      store->set_int("Coins", 500);
      log.paid_hit(*store, "Body", 150, "2026-12-24T10:05:00");
    });
  }
  auto store = tl::Store::open(dir.path());
  std::vector<KillEntry> rows = store->table<HunterLog>().rows();
  // Two paid hits and two kills give three rows, because the first kill shares its hit's row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].killed);
  EXPECT_EQ(rows[0].kind, "Deer");
  EXPECT_EQ(rows[0].zone, "Heart");
  EXPECT_EQ(rows[0].coins, 350);
  EXPECT_EQ(rows[1].coins, 0);
  EXPECT_FALSE(rows[2].killed);
  EXPECT_EQ(store->table<HunterLog>().kills().size(), 2u);
  store->delete_all();
  EXPECT_TRUE(store->table<HunterLog>().rows().empty());
  // The store is closed before the same directory is opened again, so the last check reads what
  // reached the disk.
  store.reset();
  EXPECT_TRUE(tl::Store::open(dir.path())->table<HunterLog>().rows().empty());
}

TEST(HuntersLog, AnActionThatFailsTakesItsRowWithItsCoins) {
  TempDir dir;
  {
    auto store = tl::Store::open(dir.path());
    EXPECT_THROW(store->atomically([&] {
      store->set_int("Coins", 350);
      store->table<HunterLog>().paid_hit(*store, "Heart", 350, "");
      throw std::runtime_error("the shot's handler failed");
    }),
                 std::runtime_error);
    // Checked twice: here in the live store's memory, and below after reopening, where a row that
    // had slipped into the file would show.
    EXPECT_TRUE(store->table<HunterLog>().rows().empty());
    EXPECT_EQ(store->get_int("Coins"), 0);
  }
  auto store = tl::Store::open(dir.path());
  EXPECT_TRUE(store->table<HunterLog>().rows().empty());
}

TEST(HuntersLog, AFullDiskHoldsTheCoinsAndTheirRowTogetherUntilItRecovers) {
  TempDir dir;
  // The statement runs in a child process, so the file size limit and the ignored signal do not
  // touch the other tests. With the signal ignored, an oversized write returns an error instead of
  // killing the process. Exit code 10 or 12 means the limit could not be set, 11 that the writes
  // were not held back, 13 that they were not written after recovery.
  EXPECT_EXIT(
      {
        auto store = tl::Store::open(dir.path());
        HunterLog& log = store->table<HunterLog>();
        store->set_int("before", 1);
        // No file may grow past its current size.
        signal(SIGXFSZ, SIG_IGN);
        const auto wal = std::filesystem::file_size(dir.path() / "player.db-wal");
        rlimit limit{};
        limit.rlim_cur = static_cast<rlim_t>(wal);
        limit.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        const std::string big(64 * 1024, 'b');
        int64_t hit = store->atomically([&] {
          // 64 KiB cannot fit in a log file capped at its present size, so this commit has to fail
          // on disk.
          store->set_text("big", big);
          store->set_int("Coins", 350);
          // The id is usable although nothing reached the disk, so the kill that follows can still
          // be joined to its hit in memory.
          return log.paid_hit(*store, "Heart", 350, "");
        });
        log.kill(*store, hit, kill("Deer", 80, 120, ""));
        if (log.kills().size() != 1 || store->pending_writes() == 0 || !log.has_pending()) _exit(11);
        limit.rlim_cur = RLIM_INFINITY;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(12);
        store->set_int("after", 1);
        if (store->pending_writes() != 0 || log.has_pending()) _exit(13);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The child left through _exit, which runs no destructors, so the file holds only what the write
  // after recovery carried along.
  auto store = tl::Store::open(dir.path());
  EXPECT_EQ(store->get_int("Coins"), 350);
  std::vector<KillEntry> kills = store->table<HunterLog>().kills();
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].coins, 350);
  EXPECT_EQ(kills[0].zone, "Heart");
}

TEST(HuntersLog, SummaryHasTheHeaviestOfEachKindTheLongestShotAndTheHeartRatio) {
  auto store = tl::Store::in_memory();
  HunterLog& log = store->table<HunterLog>();
  for (const KillEntry& k : {kill("Deer", 80, 120, "Heart"), kill("Deer", 95, 90, "Lungs"), kill("Moose", 400, 210, "Heart"),
                             kill("Deer", 70, 60, "Body")})
    log.kill(*store, 0, k);
  HunterLog::Summary s = log.summary();
  ASSERT_EQ(s.best_per_kind.size(), 2u);
  EXPECT_EQ(s.best_per_kind[0].kind, "Deer");
  // The heaviest of the deer at 80, 95 and 70 kg.
  EXPECT_FLOAT_EQ(s.best_per_kind[0].weight_kg, 95);
  EXPECT_FLOAT_EQ(s.best_per_kind[1].weight_kg, 400);
  ASSERT_TRUE(s.has_longest);
  EXPECT_EQ(s.longest.kind, "Moose");
  EXPECT_EQ(s.kills, 4);
  // Two of the four kills were heart shots: 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(s.heart_ratio(), 0.5f);
  // An empty log has no longest shot, so has_longest must be checked before longest is used.
  EXPECT_FALSE(HunterLog{}.summary().has_longest);
}

// A deer range whose hunt never ends: each deer shot in the heart is replaced.
struct Hunt : range::Range {
  // The deer now standing; shoot_deer() replaces it after each kill.
  range::Animal deer;
  KillLedger* ledger = nullptr;
  void SetUp() override {
    Range::SetUp();
    // Far above the 200 deer one process may shoot, so the target count is not reached during a
    // hunt.
    target_count = 1000;
    build = [this](tl::Scene& s) {
      s.create("ShotRecorder").add<ShotRecorder>();
      ledger = &s.create("KillLedger").add<KillLedger>();
      ledger->rifle = 0;
      deer = range::add_animal(s, {2, 1.2f, 80});
    };
    open();
    frames(30);
  }
  std::string why;
  // Returns false so that a failing step can store its reason and leave in one statement.
  bool fails(const char* what) {
    why = what;
    return false;
  }
  // Fires at the heart; true once the deer is dead and a new one stands in its place.
  bool shoot_deer() {
    auto ready = [&] {
      // The rifle must be idle, have a round loaded and be past its firing interval; the extra
      // 0.05 s keeps the shot off the exact boundary.
      return gun().gunState == 0 && gun().AmmoIn >= 1 && e.time().time > gun().timefire + gun().FireRate + 0.05;
    };
    if (!run_until(ready, 600)) return fails("the rifle never got ready");
    tl::shooting_controls::aim_at(e, deer.heart->position());
    frames(2);
    // The counter is static and keeps growing from deer to deer, so a kill shows as a rise over
    // this value, not as a fixed number.
    int before = DamageManager::KilledAnimal;
    if (!tl::shooting_controls::fire(e)) return fails("the rifle did not fire");
    if (!run_until([&] { return DamageManager::KilledAnimal > before; }, 600)) {
      auto* rec = scene().find_first<ShotRecorder>();
      std::string st;
      for (auto& x : rec->last().strikes) st += x.tag + "/" + x.name + " ";
      why = "the deer did not die: strikes " + st + " hp " + std::to_string(deer.root->get<DamageManager>()->hp) + " points " + std::to_string(rec->last().points.size());
      return false;
    }
    frames(3);
    // The same spot each time keeps distance and aim alike for every shot.
    deer = range::add_animal(scene(), {2, 1.2f, 80});
    return true;
  }
};

TEST_F(Hunt, AHeartShotKillGoesOnTheLogWithEverythingAboutIt) {
  ASSERT_TRUE(shoot_deer()) << why;
  std::vector<KillEntry> kills = store->table<HunterLog>().kills();
  ASSERT_EQ(kills.size(), 1u);
  const KillEntry& k = kills[0];
  EXPECT_EQ(k.kind, "Deer");
  EXPECT_EQ(k.zone, "Heart");
  EXPECT_EQ(k.coins, 350);
  EXPECT_EQ(k.shots, 1);
  EXPECT_EQ(k.level, 0);
  EXPECT_EQ(k.environment, "forest");
  EXPECT_NEAR(k.distance_m, 80, 1.5f);
  EXPECT_EQ(coins(), 350);
  ASSERT_TRUE(shoot_deer()) << why;
  // Shots are counted over the whole hunt, not per kill: one for the first deer, two by the
  // second.
  EXPECT_EQ(store->table<HunterLog>().kills().back().shots, 2);
}

TEST_F(Hunt, EveryPaidHitOnAWanderingAnimalIsOnTheLogAndItsDeathIsAKill) {
  tl::Object& hare = range::add_random_animal(scene(), {-6, 0.5f, 60}, 50);
  frames(2);
  auto* health = hare.get<DamageForRandom>();
  int shots = 0;
  // The cap of 8 ends the loop if the shots miss; the check on isDead then fails the test.
  while (!health->isDead && shots < 8) {
    ASSERT_TRUE(run_until([&] { return gun().gunState == 0 && e.time().time > gun().timefire + gun().FireRate + 0.05; }, 600));
    tl::shooting_controls::aim_at(e, hare.position());
    frames(2);
    ASSERT_TRUE(tl::shooting_controls::fire(e));
    ++shots;
    // Gives the bullet time to cover the 60 m, so that isDead is up to date before the next round
    // of the loop.
    frames(60);
  }
  ASSERT_TRUE(health->isDead);
  std::vector<KillEntry> rows = store->table<HunterLog>().rows();
  // One row per shot means that every shot hit and paid, and that the fatal one marked its own row
  // as a kill instead of adding another.
  ASSERT_EQ(static_cast<int>(rows.size()), shots);
  int paid = 0;
  for (const KillEntry& r : rows) {
    EXPECT_EQ(r.coins, 50);
    paid += r.coins;
  }
  EXPECT_EQ(coins(), paid);
  EXPECT_TRUE(rows.back().killed);
  EXPECT_EQ(rows.back().kind, "Hare");
  EXPECT_EQ(rows.back().zone, "RandomAnimal");
  EXPECT_NEAR(rows.back().distance_m, 60, 2);
}

// Kills the process at the n-th commit of the store it is attached to: just before that
// commit reaches the file, or just after, so every gap between two commits gets its turn.
struct CommitBomb : tl::Store::Table {
  // Static, because the store creates the table itself and the test has to arm it beforehand.
  static inline int countdown = 0;
  static inline bool after_commit = false;
  void open(sqlite3*) override {}
  // Claims work at all times although it stores nothing, so that its write step is called at each
  // commit.
  bool has_pending() const override { return true; }
  int write_pending(sqlite3*) override {
    // The mode is tested first, so a commit is counted down here or in committed(), not in both.
    // With a countdown of 3, the third commit raises SIGKILL, which cannot be caught: no
    // destructor or flush runs.
    if (!after_commit && --countdown == 0) raise(SIGKILL);
    return 0;
  }
  int clear(sqlite3*) override { return 0; }
  void committed() override {
    if (after_commit && --countdown == 0) raise(SIGKILL);
  }
  void abandoned() override {}
};

TEST_F(Hunt, AProcessKilledMidHuntNeverSplitsAKillFromItsCoins) {
  TempDir dir;
  // A fixed seed repeats the same kill points on every run.
  std::mt19937 rng(7);
  int kills_seen = 0;
  // The directory is shared by all rounds, so such a row turns up again in every later one and
  // must not be taken for a new one.
  std::set<int64_t> open_before;  // paid shots whose process died before they killed
  for (int round = 0; round < 30; ++round) {
    const int at_commit = std::uniform_int_distribution<int>(1, 60)(rng);
    // Each child gets a copy of the scene already built. The parent never hunts, so every round
    // starts from the same state.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child hunts on the real file until its store's commit `at_commit` kills it.
      auto file = tl::Store::open(dir.path());
      CommitBomb::countdown = at_commit;
      // Even rounds die just before the commit is written, odd rounds just after.
      CommitBomb::after_commit = round % 2 == 1;
      file->table<CommitBomb>();
      // From here the game pays and logs into the file instead of the fixture's own store.
      e.store = file.get();
      for (int i = 0; i < 200; ++i)
        if (!shoot_deer()) _exit(3);
      // Reached only if 200 deer fell before the chosen commit came; code 3 above means that a
      // shot failed.
      _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the hunt stopped by itself in round " << round << " (" << WEXITSTATUS(status) << ")";
    // Opened only after waitpid, when the dead child can no longer hold or change the file.
    auto after = tl::Store::open(dir.path());
    std::vector<KillEntry> rows = after->table<HunterLog>().rows();
    int paid = 0, new_open = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      paid += rows[i].coins;
      if (rows[i].killed) {
        // Every deer died of a paid heart shot.
        EXPECT_EQ(rows[i].coins, 350) << "row " << rows[i].id;
        EXPECT_EQ(rows[i].zone, "Heart");
      } else if (!open_before.count(rows[i].id)) {
        // Only the shot in flight when this process died can be paid and not yet a kill.
        ++new_open;
        // The hunt waits for each deer to die before firing again, so an unfinished shot can only
        // be the newest row.
        EXPECT_EQ(i, rows.size() - 1) << "a paid shot of round " << round << " never became its kill";
        open_before.insert(rows[i].id);
      }
    }
    EXPECT_LE(new_open, 1);
    // The sum covers kills and open shots alike. Coins without a row would make the balance
    // larger, a row without its coins would make it smaller.
    EXPECT_EQ(after->get_int("Coins"), paid) << "round " << round;
    kills_seen = static_cast<int>(after->table<HunterLog>().kills().size());
  }
  // The rounds really hunted.
  EXPECT_GT(kills_seen, 30);
}

}  // namespace
