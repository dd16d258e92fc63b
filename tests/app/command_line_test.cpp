// The command line: what runs, what exits at once, and every refused value.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/CommandLine.h"
#include "app/Frontends.h"

namespace tl {
namespace {

// Parses against the program's own command table, so a command added or removed there affects
// these tests.
ParsedCommandLine parse(std::vector<std::string> args) { return parse_command_line(args, commands()); }

// The run command refuses a script path that does not exist, so cases that must get past that
// check need a real file. The temporary stream closes at the end of its statement, so the text is
// written before the path is returned.
std::string script_file() {
  std::string path = ::testing::TempDir() + "/cli-test.tls";
  std::ofstream(path) << "frames 1\n";
  return path;
}

TEST(CommandLine, BadValuesExitTwoWithTheReason) {
  const std::string script = script_file();
  struct Bad {
    std::vector<std::string> args;
    const char* reason;  // part of the message
  };
  // Several values would pass a careless check. 4294967296 is 2^32 and narrows to 0 in 32 bits, a
  // valid level; 4294967297 narrows to 1, which a test for zero alone would accept. "3x" starts
  // with a valid number, so the whole text has to be consumed. 1e-45 is above zero but at the very
  // bottom of float's range, and nan makes both "too small" and "too large" comparisons false.
  const Bad cases[] = {
      {{"--level", "4294967296"}, "--level"},
      {{"--level", "20"}, "0 to 19"},
      {{"--level", "-1"}, "--level"},
      {{"--level", "3x"}, "--level"},
      {{"bot", "--levels", "0"}, "--levels"},
      {{"bot", "--levels", "21"}, "--levels"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--memory-mb", "4294967297"}, "--memory-mb"},
      {{"--memory-mb", "0"}, "--memory-mb"},
      {{"--scene", "nope"}, "no scene \"nope\""},
      {{"--frame-time", "1e-45"}, "--frame-time"},
      {{"--frame-time", "nan"}, "--frame-time"},
      {{"--frame-time", "2"}, "--frame-time"},
      {{"--data-dir", ""}, "--data-dir"},
      {{"--set", "bogus=1"}, "unknown setting \"bogus\""},
      {{"--set", "privacy_url=ftp://example.org"}, "privacy_url"},
      {{"--set", "novalue"}, "KEY=VALUE"},
      {{"--reachability", "wifi"}, "--reachability"},
      {{"--clock", "yesterday"}, "--clock"},
      {{"--ads", "loud"}, "--ads"},
      {{"--bogus"}, "--bogus"},
      {{"nope"}, "nope"},
      {{"run"}, "SCRIPT"},
      {{"run", "/no/such/script.tls"}, "/no/such/script.tls"},
      {{"run", script, "--level", "99"}, "--level"},  // after the command too
  };
  for (const Bad& c : cases) {
    ParsedCommandLine p = parse(c.args);
    std::string line;
    for (auto& a : c.args) line += a + " ";
    EXPECT_FALSE(p.run) << line;
    EXPECT_EQ(p.exit_code, 2) << line;
    // Looks for a fragment only, so the wording may change as long as the message still names the
    // option, value or range at fault.
    EXPECT_NE(p.err.find(c.reason), std::string::npos) << line << "\n" << p.err;
  }
}

TEST(CommandLine, NoCommandOpensTheGameAndOptionsGoEitherSideOfTheCommand) {
  ParsedCommandLine alone = parse({});
  ASSERT_TRUE(alone.run);
  EXPECT_EQ(alone.options.command, "play");

  const std::string script = script_file();
  // Seed and level sit on their upper limits: 4294967295 is 2^32 - 1, and 19 is the last level of
  // "0 to 19".
  ParsedCommandLine p = parse({"--seed", "4294967295", "run", script, "--level", "19", "--frame-time", "0.02",
                               "--set", "share_text=hi", "--set", "rate_url=https://example.org/r", "--snow"});
  ASSERT_TRUE(p.run) << p.err;
  EXPECT_EQ(p.options.command, "run");
  // The script is the only positional argument left; the options after it and their values must
  // not end up here.
  EXPECT_EQ(p.options.args, std::vector<std::string>{script});
  EXPECT_EQ(p.options.seed, 4294967295u);
  EXPECT_EQ(p.options.level, 19);
  EXPECT_FLOAT_EQ(p.options.frame_time, 0.02f);
  EXPECT_TRUE(p.options.snow);
  ASSERT_EQ(p.options.settings.size(), 2u);
  // Index 1 is the second --set, so this also checks that settings keep the order they were given
  // in.
  EXPECT_EQ(p.options.settings[1].first, "rate_url");
  EXPECT_EQ(p.options.settings[1].second, "https://example.org/r");
}

TEST(CommandLine, VersionAndPerCommandHelpExitZero) {
  ParsedCommandLine v = parse({"--version"});
  EXPECT_FALSE(v.run);
  EXPECT_EQ(v.exit_code, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(v.out.rfind("timberline ", 0), 0u) << v.out;

  ParsedCommandLine h = parse({"run", "--help"});
  EXPECT_FALSE(h.run);
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_NE(h.out.find("SCRIPT"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("--data-dir"), std::string::npos) << h.out;
  EXPECT_EQ(h.out.find("--levels"), std::string::npos) << "bot's own option listed under run";

  ParsedCommandLine one = parse({"help", "bot"});
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_NE(one.out.find("--levels"), std::string::npos) << one.out;
  // An unknown topic counts as a usage error, although help itself normally exits 0.
  EXPECT_EQ(parse({"help", "nope"}).exit_code, 2);

  ParsedCommandLine all = parse({"help"});
  EXPECT_EQ(all.exit_code, 0);
  // Walks the command table, so a new command that is left out of the general help fails here.
  for (const Command& c : commands()) EXPECT_NE(all.out.find(c.name), std::string::npos) << c.name;
}

// Standard output of the real program, its exit status in `status`.
std::string program_output(const std::string& args, int& status) {
  // Standard error is dropped, so whatever is read back came through standard output.
  std::string cmd = std::string(TL_PROGRAM) + " " + args + " 2>/dev/null";
  // The deleter closes the pipe if reading throws; the normal path takes the handle back to get
  // the status.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  // Releasing first keeps the deleter from closing the pipe a second time. The result is a wait
  // status, not a plain exit code: on Linux an exit code of 2 arrives as 512, so callers compare
  // only with 0.
  status = pclose(p.release());
  return out;
}

TEST(CommandLine, DumpWritesOnlyJsonToStandardOutput) {
  const std::string dir = ::testing::TempDir() + "/cli-dump";
  const std::string script = ::testing::TempDir() + "/cli-dump.tls";
  // The splash logs as it hands over; none of that may reach standard output.
  std::ofstream(script) << "frames 30\npress Canvas/Consent/Accept\nwait-until scene == MainMenu timeout 20\nframes 30\ndump\n";
  // Covers both ways to a dump: the dump command on a named scene, and a script's dump step after
  // the splash.
  for (const std::string& args : {"dump --scene Game_Play --data-dir " + dir + " --fresh",
                                  "run " + script + " --data-dir " + dir + " --fresh"}) {
    int status = -1;
    std::string out = program_output(args, status);
    EXPECT_EQ(status, 0) << args;
    nlohmann::json j;
    // A single log line mixed into the output makes the parse throw, and the fatal assert stops
    // before the empty document is used.
    ASSERT_NO_THROW(j = nlohmann::json::parse(out)) << args << "\n" << out.substr(0, 400);
    EXPECT_FALSE(j["scene"].get<std::string>().empty());
    ASSERT_TRUE(j["objects"].is_array());
    EXPECT_FALSE(j["objects"].empty());
    EXPECT_TRUE(j["objects"][0].contains("components"));
  }
}

}  // namespace
}  // namespace tl
