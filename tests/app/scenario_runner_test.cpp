// The scenario language: its exit codes, its messages and what each command reads.
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/Scenario.h"
#include "platform/core/ContentRegistry.h"

namespace tl {
namespace {

Options quiet_options() {
  Options o;
  o.command = "run";
  o.quiet = true;
  o.data_dir = ::testing::TempDir() + "/scenario-runner";
  o.fresh = true;
  return o;
}

struct Case {
  const char* name;
  const char* script;
  int exit_code;
  const char* message_part;
};

class ScenarioCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScenarioCases, ExitCodeAndMessage) {
  const Case& c = GetParam();
  App app(quiet_options());
  ScenarioRunner runner(app);
  ScenarioResult r = runner.run_text(c.script, "t.tls");
  EXPECT_EQ(r.exit_code, c.exit_code) << r.message;
  EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
}

INSTANTIATE_TEST_SUITE_P(
    Language, ScenarioCases,
    ::testing::Values(
        Case{"passes", "frames 2\nset-store int Coins 5\nexpect store Coins == 5\n", 0, "passed, 1 expectation"},
        Case{"failed_expectation_names_line", "frames 1\n\n# comment\nexpect store Coins == 7\n", 1,
             "t.tls:4: store Coins: expected 7, actual \"0\""},
        Case{"unknown_command", "frames 1\nfly away\n", 2, "t.tls:2: unknown command \"fly\""},
        Case{"bad_argument", "frames many\n", 2, "frames takes a whole number"},
        Case{"unknown_scene", "scene \"Nowhere\"\n", 2, "no scene \"Nowhere\""},
        Case{"missing_object", "frames 1\npress Canvas/NoSuchButton\n", 1, "no object"},
        Case{"comparison", "set-store int Coins 10\nexpect store Coins >= 10\nexpect store Coins < 11\n", 0, "passed"},
        Case{"log_contains", "frames 1\nexpect log contains \"no such line in the log\"\n", 1, "not found"},
        Case{"time_scale", "frames 1\nset Time.timeScale 0.5\nexpect Time.timeScale == 0.5\n", 0, "passed"},
        Case{"timeout", "wait-until scene == Nowhere timeout 0.1\n", 1, "waited 0.1 s"},
        Case{"bad_clock", "clock yesterday\n", 2, "clock cannot read"},
        Case{"globals_by_name", "set Global_Scripts.CurrLevelIndex 7\nexpect Global_Scripts.CurrLevelIndex == 7\n", 0,
             "passed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same seed and script give the same game, frame for frame: pieces arrive on their
// frame, the random generator is the run's own, and no wall clock leaks in.
TEST(Determinism, SameScriptSameSceneTwice) {
  std::string dumps[2];
  for (auto& dump : dumps) {
    Options o = quiet_options();
    o.seed = 77;
    o.level = 2;
    App app(o);
    ScenarioRunner runner(app);
    ScenarioResult r = runner.run_text("scene \"Game_Play\"\nframes 240\n", "d.tls");
    ASSERT_EQ(r.exit_code, 0) << r.message;
    dump = runner.dump_json();
  }
  EXPECT_GT(dumps[0].size(), 1000u);
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST(ScenarioWords, QuotesKeepSpaces) {
  auto w = split_words(R"(expect text "Canvas/A B" == "1 2")");
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[2], "Canvas/A B");
  EXPECT_EQ(w[4], "1 2");
}

}  // namespace
}  // namespace tl
