// The random-input soak: it plays, and it notices when a rule of the game is broken.
#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "app/Soak.h"

namespace tl {
namespace {

Options soak_options(const std::string& dir) {
  Options o;
  o.command = "soak";
  o.data_dir = ::testing::TempDir() + "/" + dir;
  o.seed = 5;
  o.minutes = 0.05;
  return o;
}

TEST(Soak, PlaysWithoutBreakingARule) {
  Options o = soak_options("soak-plays");
  o.fresh = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_soak(o), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("frames per second"), std::string::npos) << out;
  EXPECT_EQ(out.find(" 0 presses"), std::string::npos) << out;
}

// Stored data the game would never write stands for a fault the soak must report.
TEST(Soak, ReportsABrokenRule) {
  Options o = soak_options("soak-breaks");
  {
    Options setup = o;
    setup.fresh = true;
    App app(setup);
    app.store().set_int("Coins", -40);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_soak(o), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the balance is negative (-40)"), std::string::npos) << err;
  EXPECT_NE(err.find("the last actions"), std::string::npos) << err;
}

}  // namespace
}  // namespace tl
