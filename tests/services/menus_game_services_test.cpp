// One run's outside services as the application builds them.
#include <filesystem>
#include <fstream>

#include "services/CustomAnalytics.h"
#include "services/GameServices.h"
#include "services/GameSettings.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

class Wiring : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("tl-wiring-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
  }
  // The base fixture is taken down first, so the engine's side is finished before the data folder
  // disappears.
  void TearDown() override {
    Launch::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(Wiring, HouseRunHasAdsAndWritesEventsToTheDataFolder) {
  std::vector<std::string> problems;
  GameServices run(*engine, device, {"house", dir, {{"share_link", "https://example.org/x"}}}, &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_NE(run.house_ads(), nullptr);
  // Building GameServices also plugs its set into the engine, which is how the static
  // CustomAnalytics call below reaches the events file.
  EXPECT_EQ(engine->services, &run.set());
  EXPECT_EQ(GameSettings::get().share_link, "https://example.org/x");
  CustomAnalytics::LevelStarted(4);
  std::ifstream f(GameServices::events_file(dir));
  std::string line;
  ASSERT_TRUE(std::getline(f, line));
  EXPECT_NE(line.find("\"name\":\"Started_Level4\""), std::string::npos);
  EXPECT_TRUE(logged("[engine analytics] Started_Level4"));
  // run is destroyed at the end of the test body, before TearDown, so the engine must not keep a
  // pointer to its set.
  engine->services = nullptr;
}

TEST_F(Wiring, ChoicesAndRefusals) {
  struct Case {
    const char* ads;
    bool house, scripted, any_ads;
    size_t problems;
  };
  // An unknown choice such as banners leaves the run without ads and adds one problem, whereas
  // none is a valid choice and adds nothing.
  for (const Case c : {Case{"house", true, false, true, 0}, Case{"scripted", false, true, true, 0},
                       Case{"none", false, false, false, 0}, Case{"banners", false, false, false, 1}}) {
    SCOPED_TRACE(c.ads);
    std::vector<std::string> problems;
    GameServices run(*engine, device, {c.ads, dir, {}}, &problems);
    EXPECT_EQ(run.house_ads() != nullptr, c.house);
    EXPECT_EQ(run.scripted_ads() != nullptr, c.scripted);
    EXPECT_EQ(run.set().ads != nullptr, c.any_ads);
    EXPECT_EQ(problems.size(), c.problems);
    engine->services = nullptr;
  }
  std::vector<std::string> problems;
  // Two problems are expected: one for a value that is not an address, one for an unknown key. The
  // refused address leaves the default in place.
  GameServices run(*engine, device, {"none", dir, {{"privacy_url", "not an address"}, {"colour", "red"}}}, &problems);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(GameSettings::get().privacy_url, GameSettings().privacy_url);
  engine->services = nullptr;
}

TEST_F(Wiring, ScriptedRunFillsAndWatchesByItself) {
  GameServices run(*engine, device, {"scripted", dir, {}});
  start_ad_manager();
  frames(2);
  ASSERT_TRUE(HarborAdsManager::Instance->IsAdNetRewardedAdReady());
  HarborAdsManager::Instance->ShowAdNetRewarded(RewardType::STORE_COINS);
  frames(2);
  EXPECT_EQ(coins(), 200);
  EXPECT_TRUE(logged("HB >> AdNet:rad:Closed"));
  // Destroys the engine while run is still alive, so nothing in the scene can outlast the services
  // it uses.
  engine.reset();
}

}  // namespace
}  // namespace menus_test
