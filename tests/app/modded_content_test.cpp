// A modder's data set with one level and one rifle more than the shipped files, played by
// the real program: the stored progress must follow the files, not the shipped counts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which the header search in
// copy_with_one_more then reports.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies a shipped data file with its last entry repeated at the end.
void copy_with_one_more(const std::string& file, const std::string& header, const fs::path& to) {
  const std::string text = read(fs::path(TL_SOURCE_DIR) / "content/data" / file);
  // The last header marks where the last entry starts, so the text from there to the end is that
  // whole entry: a file with 20 levels gains a 21st equal to the 20th.
  const size_t last = text.rfind(header);
  // A fatal assert returns from this helper only, which must therefore return void; the calling
  // test goes on.
  ASSERT_NE(last, std::string::npos) << file;
  std::ofstream(to / file, std::ios::trunc) << text << "\n" << text.substr(last);
}

// Standard error is merged in so that a failure can show the program's messages. The env text goes
// before the command, where the shell sets it for that one process.
int run_program(const std::string& env, const std::string& args, std::string& out) {
  const std::string cmd = env + " " + std::string(TL_PROGRAM) + " " + args + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return pclose(p.release());
}

TEST(ModdedContent, TwentyOneLevelsAndElevenRiflesArePlayableToTheEnd) {
  const fs::path root = fs::path(::testing::TempDir()) / "modded-content";
  // Files left by an interrupted run would make fs::copy throw, as it refuses an existing target
  // by default.
  fs::remove_all(root);
  const fs::path data = root / "data";
  fs::create_directories(data);
  for (const auto& f : fs::directory_iterator(fs::path(TL_SOURCE_DIR) / "content/data")) fs::copy(f.path(), data);
  // Has to follow the plain copy, because it overwrites two of the files just placed there.
  copy_with_one_more("levels.toml", "[[level]]", data);
  copy_with_one_more("rifles.toml", "[[rifle]]", data);
  const fs::path script = root / "play.tls";
  // Indices count from 0, so the 21st level is 20 and the eleventh rifle is 10. One press of
  // Previous wraps round to that last rifle, and the 20000 coins are exactly its price, leaving 0.
  // Winning level index 20 raises Unlocked from 20 to 21.
  std::ofstream(script) << R"(scene "Level Selection"
frames 2
expect text Canvas/Header/TotalLevelNoText == "1/21"
scene "Gun Selection"
set-store int Coins 20000
frames 2
press Canvas/Previous
frames 2
expect Guns_Selection.g_no == 10
press Canvas/Actions/GunsBuy
expect store int Gun10 == 1
expect store int Coins == 0
scene "Gun Selection"
frames 2
press Canvas/Previous
frames 2
expect active Canvas/Actions/Selectbtn == true
set-store int Unlocked 20
set Global_Scripts.CurrLevelIndex 20
scene "Game_Play"
wait-until active Canvas/ObjectivePanel/ClaimBtn == true timeout 3000
press Canvas/ObjectivePanel/ClaimBtn
wait-until active Player == true timeout 2
call DamageManager.Dead 2
wait 1
call DamageManager.Dead 0
wait-until active Canvas/SuccessPanel == true timeout 10
expect store int Unlocked == 21
scene "Level Selection"
frames 2
expect text Canvas/Header/TotalLevelNoText == "21/21"
)";
  std::string out;
  const int status = run_program("TIMBERLINE_CONTENT=" + data.string(),
                                 "run " + script.string() + " --fresh -q --data-dir " + (root / "player").string(), out);
  // Not a fatal assert, so the clean-up below still runs after a failure.
  EXPECT_EQ(status, 0) << out;
  fs::remove_all(root);
}

}  // namespace
