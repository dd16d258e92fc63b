// The scenario language: its exit codes, its messages and what each command reads.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/App.h"
#include "app/Scenario.h"
#include "platform/core/ContentRegistry.h"

namespace tl {
namespace {

// Scripts given as text go through a ScenarioRunner bound to an App, and the tests read back the
// exit code, the message, the store or a dump of the game. Code 0 is a pass, 1 a run that failed
// on the way, and 2 a script the runner refuses. The options built here are the common start:
// quiet, fresh, and in one data directory under the test temp directory. The tests that need a
// seed, a level or stored data of their own change a copy before they build the App.
Options quiet_options() {
  Options o;
  o.command = "run";
  o.quiet = true;
  o.data_dir = ::testing::TempDir() + "/scenario-runner";
  o.fresh = true;
  return o;
}

// One row of the table below. The name becomes the end of the test's name, so it must be unique
// and hold only letters, digits and underscores. The message part is matched as a substring, so a
// row can pin the whole text or just a word of it.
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

// Blank lines and comments count towards the line number: in the second row the expectation is the
// fourth line, hence "t.tls:4". A missing object gives 1 because it shows only while running,
// whereas an unknown scene gives 2 like a misspelt command.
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

// Every form of number a script may not use, on every command that takes a number:
// each is a script error naming the line, before anything converts it.
TEST(ScenarioNumbers, OutOfRangeFormsAreScriptErrors) {
  // Each entry needs one "{}", which the loop swaps for the number. Without it, find gives npos
  // and replace throws.
  const char* commands[] = {
      "frames {}",
      "wait {}",
      "wait-real {}",
      "wait-until scene == MainMenu timeout {}",
      "set-store int Coins {}",
      "advance-clock {}",
      "axis \"Mouse X\" {}",
      "zoom-step {}",
      "screen {} 600",
      "set Time.timeScale {}",
      "set Time.fixedDeltaTime {}",
      "set Global_Scripts.CurrLevelIndex {}",
      "set Timer.time {}",
      "call Guns_Selection.GunModelsBtn {}",
  };
  // 2147483648 is one more than a 32-bit int holds, and 1e99999 is beyond even a double. With 14
  // commands and 9 forms the loops run 126 scripts.
  const char* forms[] = {"1e30", "inf", "nan", "-0", "3e9", "0x10", "-inf", "1e99999", "2147483648"};
  App app(quiet_options());
  for (const char* command : commands) {
    for (const char* form : forms) {
      std::string line = command;
      line.replace(line.find("{}"), 2, form);
      SCOPED_TRACE(line);
      ScenarioRunner runner(app);
      const ScenarioResult r = runner.run_text("scene MainMenu\n" + line + "\n", "n.tls");
      EXPECT_EQ(r.exit_code, 2) << r.message;
      // Searching backwards from position 0 can match only at the start, so this is a "starts
      // with" check. The number is 2 because the scene command takes the first line.
      EXPECT_EQ(r.message.rfind("n.tls:2: ", 0), 0u) << r.message;
      EXPECT_NE(r.message.find(form), std::string::npos) << r.message;
    }
  }
  // All the scripts share one App, so a single refused set-store that still wrote its value would
  // show here.
  EXPECT_EQ(app.store().get_int("Coins"), 0);
}

TEST(ScenarioNumbers, InRangeNumbersStillWork) {
  App app(quiet_options());
  ScenarioRunner runner(app);
  // Both ends of the int range are stored and read back, which puts the limit exactly between
  // 2147483647 here and the refused 2147483648 above. Zero frames and a zero real wait are valid
  // too.
  const ScenarioResult r = runner.run_text(
      "scene MainMenu\n"
      "frames 0\nwait 0.05\nwait-real 0\nwait-until scene == MainMenu timeout 0.5\n"
      "set-store int Coins -2147483648\nexpect store Coins == -2147483648\n"
      "set-store int Coins 2147483647\nexpect store Coins == 2147483647\n"
      "advance-clock -30.5\naxis \"Mouse X\" -0.25\n"
      "set Time.timeScale 0.5\nexpect Time.timeScale == 0.5\n"
      "set Global_Scripts.CurrLevelIndex 19\nexpect Global_Scripts.CurrLevelIndex == 19\n",
      "ok.tls");
  EXPECT_EQ(r.exit_code, 0) << r.message;
}

TEST(ScenarioNumbers, FramesWithoutEndAreRefused) {
  App app(quiet_options());
  ScenarioRunner runner(app);
  // This number fits an int, so it is the command's own limit of 1000000 that refuses it.
  const ScenarioResult r = runner.run_text("frames 2147483647\n", "f.tls");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.message.find("f.tls:1: frames takes a whole number from 0 to 1000000"), std::string::npos) << r.message;
}

TEST(ScenarioHelp, ListsEveryCommandWithItsArguments) {
  const std::string help = ScenarioRunner::commands_help();
  // The space after each entry stops a longer command or argument list from matching, and the two
  // spaces added in front tie it to the start of a help entry.
  for (const char* line : {"frames N ", "wait-until EXPR [timeout SECONDS] ", "set-store int|text KEY VALUE ",
                           "advance-clock HOURS ", "dump ", "zoom-step N ", "aim PATH ", "fire "})
    EXPECT_NE(help.find(std::string("  ") + line), std::string::npos) << line << "\n" << help;
  // Every command the runner accepts is listed, and nothing it does not.
  App app(quiet_options());
  for (const auto& [name, control] : ScenarioRunner::controls())
    EXPECT_NE(help.find("  " + name), std::string::npos) << name;
  ScenarioRunner runner(app);
  EXPECT_EQ(runner.run_text("scene MainMenu\nfly\n", "h.tls").exit_code, 2);
  EXPECT_EQ(help.find("  fly"), std::string::npos);
}

// A run whose writes cannot reach the player's file has lost them: it must not pass.
TEST(ScenarioSaving, RunOnAReadOnlyStoreFails) {
  const std::string dir = ::testing::TempDir() + "/scenario-read-only";
  std::filesystem::remove_all(dir);
  {
    // The App lives only in this block, so it is gone before the file modes change and the child
    // process opens the same directory.
    Options o = quiet_options();
    o.data_dir = dir;
    App app(o);
    ScenarioRunner runner(app);
    ASSERT_EQ(runner.run_text("scene MainMenu\nset-store int Coins 5\n", "setup.tls").exit_code, 0);
  }
  // Execute permission stays on so the directory can still be entered. Write permission goes from
  // the directory as well as the file, so no new file can be made beside the database.
  const auto read_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                         std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                         std::filesystem::perms::others_read | std::filesystem::perms::others_exec;
  std::filesystem::permissions(dir + "/player.db", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  std::filesystem::permissions(dir, read_only);
  EXPECT_EXIT(
      {
        // Root ignores file modes.
        if (geteuid() == 0) {
          // The exit check runs this in a child process, so giving up root here leaves the test
          // process as it was. The group must change first, since after setuid the process may no
          // longer change it. Code 90 matches no expected result, so a failed switch fails the
          // test.
          const passwd* nobody = getpwnam("nobody");
          if (nobody == nullptr || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(90);
        }
        Options o = quiet_options();
        o.data_dir = dir;
        o.fresh = false;
        App app(o);
        ScenarioRunner runner(app);
        const ScenarioResult quiet = runner.run_text("scene MainMenu\nexpect store Coins == 5\n", "r.tls");
        const ScenarioResult r = runner.run_text("set-store int Coins 9\nexpect store Coins == 9\n", "w.tls");
        std::fprintf(stderr, "%s\n%s\n", quiet.message.c_str(), r.message.c_str());
        _exit(r.exit_code * 10 + quiet.exit_code);
      },
      // The menu writes only what the file already holds, so the first run loses nothing.
      ::testing::ExitedWithCode(10), "r.tls: passed.*\nw.tls: 1 value written by this run could not be saved: .*read-only");
  // Gives the owner write access again, so that the next run can remove the directory.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
}

// The same seed and script give the same game, frame for frame: pieces arrive on their
// frame, the random generator is the run's own, and no wall clock leaks in.
TEST(Determinism, SameScriptSameSceneTwice) {
  // Each pass builds a new App and runner from equal options, so nothing carries over in memory
  // from the first dump to the second.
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
  // Two empty or nearly empty dumps would also be equal, so the size is checked first.
  EXPECT_GT(dumps[0].size(), 1000u);
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST(ScenarioWords, QuotesKeepSpaces) {
  // The five words are expect, text, Canvas/A B, == and 1 2: the quotes group the words and are
  // dropped.
  auto w = split_words(R"(expect text "Canvas/A B" == "1 2")");
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(w[2], "Canvas/A B");
  EXPECT_EQ(w[4], "1 2");
}

}  // namespace
}  // namespace tl
