// `timberline reset` takes the hunter's log with the rest of the progress, and
// `timberline range` names the rifles it knows when given one it does not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Frontends.h"
#include "app/RangeCommand.h"
#include "platform/store/HunterLog.h"
#include "tests/store/TempDir.h"

namespace {

TEST(ResetCommand, ClearsTheHuntersLogWithTheProgress) {
  tl::testing::TempDir dir;
  {
    auto store = tl::Store::open(dir.path());
    store->set_int("Coins", 350);
    tl::KillEntry k;
    k.kind = "Deer";
    store->table<tl::HunterLog>().kill(*store, 0, k);
  }
  tl::Options o;
  o.data_dir = dir.path().string();
  ASSERT_EQ(tl::run_reset(o), 0);
  auto store = tl::Store::open(dir.path());
  EXPECT_EQ(store->get_int("Coins"), 0);
  EXPECT_TRUE(store->table<tl::HunterLog>().rows().empty());
}

TEST(RangeCommand, FindsRiflesByNumberOrNameAndRefusesOthers) {
  struct Case {
    const char* arg;
    int rifle;  // -1: no such rifle
  };
  const Case cases[] = {{"0", 0}, {"9", 9}, {"scout 243", 1}, {"Thunder-50", 9}, {"10", -1}, {"-1", -1}, {"", -1}, {"9x", -1}};
  for (const Case& c : cases) {
    auto r = tl::rifle_by_name(c.arg);
    EXPECT_EQ(r ? *r : -1, c.rifle) << "\"" << c.arg << "\"";
  }
}

}  // namespace
