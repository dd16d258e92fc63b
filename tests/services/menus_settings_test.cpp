// Settings and the outside world: addresses opened in the browser, the share text.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "menus/NativeShareScrript.h"
#include "services/GameSettings.h"
#include "state/LoadSplash.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

TEST(GameSettingsValues, KnownKeysAreSetAndBadValuesRefused) {
  GameSettings s;
  // set returns an empty optional on success and a message on refusal, so false here means the
  // value was accepted.
  EXPECT_FALSE(s.set("privacy_url", "https://example.org/p"));
  EXPECT_EQ(s.privacy_url, "https://example.org/p");
  EXPECT_FALSE(s.set("ad_rewarded_id", "unit-7"));
  EXPECT_EQ(s.value("ad_rewarded_id"), "unit-7");
  // Refused: the old value stays.
  for (auto [key, value] : {std::pair{"privacy_url", "file:///etc/passwd"}, std::pair{"rate_url", "https://a b"},
                            std::pair{"publisher_url", "javascript:alert(1)"}, std::pair{"ad_app_id", ""},
                            std::pair{"no_such_key", "x"}}) {
    SCOPED_TRACE(key);
    // Reading the value first also covers the unknown key, for which value must give the same
    // answer before and after the refusal.
    const auto before = s.value(key);
    const auto msg = s.set(key, value);
    // Has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(msg);
    EXPECT_FALSE(msg->empty());
    EXPECT_EQ(s.value(key), before);
  }
  EXPECT_EQ(s.privacy_url, "https://example.org/p");
  EXPECT_EQ(GameSettings::keys().size(), 12u);
}

TEST(GameSettingsValues, EnvironmentOverridesAndReportsWhatItRefuses) {
  GameSettings s;
  ::setenv("TIMBERLINE_SHARE_LINK", "https://example.org/get", 1);
  ::setenv("TIMBERLINE_RATE_URL", "ftp://nope", 1);
  // The variables are removed right after this call so that they do not leak into later tests in
  // the same process.
  const auto problems = s.apply_env();
  ::unsetenv("TIMBERLINE_SHARE_LINK");
  ::unsetenv("TIMBERLINE_RATE_URL");
  EXPECT_EQ(s.share_link, "https://example.org/get");
  EXPECT_EQ(s.rate_url, GameSettings().rate_url);
  // Only the refused address is reported; the accepted share link adds no entry.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("TIMBERLINE_RATE_URL"), std::string::npos);
}

// The browser opener, replaced by a script that writes down what it was given.
class OutsidePages : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("tl-opener-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "opener";
    // Each run of the script appends its first argument as one line. The quotes around $1 and the
    // %s format keep characters such as ? and & as they came. The temporary stream closes at the
    // end of the statement, so the script is complete before anything runs it.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (dir / "opened").string() << "\"\n";
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    device.set_url_opener(script.string());
  }
  void TearDown() override {
    Launch::TearDown();
    std::filesystem::remove_all(dir);
  }
  // The openers run side by side, so their lines come back in any order.
  std::vector<std::string> opened(size_t expect) {
    std::vector<std::string> out;
    // The openers are separate processes, so the file is polled: at most 1000 tries of 5 ms, about
    // 5 seconds, ending early once enough lines are there. Too few lines are returned as they are
    // and fail the caller's comparison.
    for (int tries = 0; tries < 1000 && out.size() < expect; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Each try reads the whole file again, so lines from the previous try must go or they would
      // count twice.
      out.clear();
      std::ifstream f(dir / "opened");
      for (std::string l; std::getline(f, l);) out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(OutsidePages, MenuButtonsOpenTheConfiguredAddresses) {
  // The & in this address would split a command line if it passed through a shell unquoted, so it
  // checks that the address arrives whole.
  GameSettings::get().set("privacy_url", "https://example.org/privacy?a=1&b=2");
  GameSettings::get().set("publisher_url", "https://example.org/games");
  GameSettings::get().set("rate_url", "https://example.org/rate");
  open("MainMenu");
  press("Canvas/MainMenuPanel/SideMenu/Privacy");
  press("Canvas/MainMenuPanel/SideMenu/MoreApps");
  press("Canvas/MainMenuPanel/SideMenu/RateUs");
  // Listed in alphabetical order, not in the order of the presses, because opened sorts its
  // result.
  EXPECT_EQ(opened(3), (std::vector<std::string>{"https://example.org/games", "https://example.org/privacy?a=1&b=2",
                                                 "https://example.org/rate"}));
}

TEST_F(OutsidePages, SplashAndProfileOpenTheSamePrivacyPage) {
  GameSettings::get().set("privacy_url", "https://example.org/privacy");
  open("Splash");
  press("Canvas/Consent/Privacy");
  open("ProfilePanel");
  press("Canvas/Consent/PrivacyLink");
  // The script writes one line per run, so the same address twice proves that both buttons opened
  // it.
  EXPECT_EQ(opened(2), (std::vector<std::string>{"https://example.org/privacy", "https://example.org/privacy"}));
}

using Share = Launch;

TEST_F(Share, CopiesTheTextAndLinkOnceTheFrameEnds) {
  // The trailing space matters: text and link are joined with nothing between them.
  GameSettings::get().set("share_text", "Come hunt: ");
  GameSettings::get().set("share_link", "https://example.org/get");
  open("MainMenu");
  press("Canvas/MainMenuPanel/SideMenu/Share");
  EXPECT_EQ(find("Canvas/MainMenuPanel/SideMenu/Share").get<tl::Image>()->color, tl::Color::green());
  auto& share = *find("MainMenu").get<NativeShareScrript>();
  EXPECT_TRUE(share.isProcessing);
  share.shareImage();  // a second press while busy does nothing
  // The press only marks the share as running; the request is made as this frame finishes, which
  // also clears isProcessing.
  frames(1);
  EXPECT_EQ(device.take_share_request(), "Come hunt: https://example.org/get");
  // Taking the request empties it, so a second one here would mean that the repeated press above
  // had counted.
  EXPECT_FALSE(device.take_share_request());
  EXPECT_FALSE(share.isProcessing);
  EXPECT_TRUE(logged("Share requested: Come hunt: https://example.org/get"));
  const auto& lines = engine->log_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    // The dated file name is 21 characters long, so a length above 22 asks for at least two
    // characters in front of it, not the bare name.
    return l.size() > 22 && l.ends_with("2026-03-01-090000.png");
  }));
}

}  // namespace
}  // namespace menus_test
