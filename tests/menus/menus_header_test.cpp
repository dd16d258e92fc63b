// The player header the three menu screens share, and the main menu around it.
#include "menus/MM_Script.h"
#include "platform/core/Render.h"
#include "state/Global_Scripts.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

struct HeaderCase {
  const char* id;
  const char* scene;
  const char* header;   // first copy
  const char* header1;  // second copy, on the loading screen
};
// The main menu keeps its header inside a panel, so its path differs from those of the other two
// screens.
const HeaderCase kScreens[] = {
    {"MainMenu", "MainMenu", "Canvas/MainMenuPanel/Header", "Canvas/LoadingPanel/Header1"},
    {"LevelSelection", "Level Selection", "Canvas/Header", "Canvas/LoadingPanel/Header1"},
    {"GunSelection", "Gun Selection", "Canvas/Header", "Canvas/LoadingPanel/Header1"},
};

// Each test runs once per screen, so a change to one copy of the header that the others do not get
// fails under that screen's name.
class Header : public Launch, public ::testing::WithParamInterface<HeaderCase> {
 protected:
  std::string label(const char* copy, const char* widget) { return std::string(copy) + "/" + widget; }
};

TEST_P(Header, FreshInstallReadsLevelOneOfTwenty) {
  // Nothing is seeded: the store is empty, and the labels must come from the defaults.
  open(GetParam().scene);
  for (const char* copy : {GetParam().header, GetParam().header1}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(text(label(copy, "LevelNoText")).text, "1");
    EXPECT_EQ(text(label(copy, "TotalLevelNoText")).text, "1/20");
    EXPECT_EQ(find(label(copy, "LevelSlider")).get<tl::Slider>()->value(), 1.0f);
    EXPECT_EQ(text(label(copy, "UserNameText")).text, "HUNTER");  // as the scene sets it
    EXPECT_EQ(find(label(copy, "PlayerFace")).get<tl::Image>()->sprite, "avatar_hunter");
    EXPECT_EQ(text(label(copy, "Coins/ScoreText")).text, "0$");
  }
  EXPECT_TRUE(store->has_key("Unlocked"));
  // The fallback of -1 tells a stored 0 from a missing key. Opening a screen has to write the 0,
  // not merely read it as a default.
  EXPECT_EQ(store->get_int("Unlocked", -1), 0);
}

TEST_P(Header, FinishedCampaignStaysOnTheLastLevel) {
  // The label shows the unlocked count plus one, so 20 would read 21/20 without the cap.
  store->set_int("Unlocked", 20);
  open(GetParam().scene);
  EXPECT_EQ(text(label(GetParam().header, "LevelNoText")).text, "20");
  EXPECT_EQ(text(label(GetParam().header, "TotalLevelNoText")).text, "20/20");
}

TEST_P(Header, NameLabelFollowsTheProfileFlags) {
  struct Case {
    int myname, guest;
    const char* expected;
  };
  // The guest flag wins when both are set. With neither, the text the scene came with stays,
  // although a name is stored.
  for (const Case c : {Case{0, 0, "HUNTER"}, Case{1, 0, "Ava"}, Case{0, 1, "GUEST"}, Case{1, 1, "GUEST"}}) {
    SCOPED_TRACE(testing::Message() << "myname " << c.myname << " guest " << c.guest);
    // The store lives through the whole loop, so both flags are written in each pass to clear
    // those of the case before.
    store->set_int("myname", c.myname);
    store->set_int("guest", c.guest);
    store->set_text("avatarname", "Ava");
    store->set_int("Face", 3);
    store->set_int("Unlocked", 4);
    // Opening the scene again gives the header a fresh start with the flags just stored. Unlocked
    // 4 then reads as level 5.
    open(GetParam().scene);
    for (const char* copy : {GetParam().header, GetParam().header1}) {
      EXPECT_EQ(text(label(copy, "UserNameText")).text, c.expected);
      EXPECT_EQ(text(label(copy, "LevelNoText")).text, "5");
      EXPECT_EQ(text(label(copy, "TotalLevelNoText")).text, "5/20");
      EXPECT_EQ(find(label(copy, "PlayerFace")).get<tl::Image>()->sprite, "avatar_trapper");
    }
  }
}

TEST_P(Header, CoinsFollowTheStoreEveryFrame) {
  open(GetParam().scene);
  // The coins change after the scene has opened, so labels filled only once at the start would
  // still read 0$.
  store->set_int("Coins", 1200);
  frames(1);
  EXPECT_EQ(text(label(GetParam().header, "Coins/ScoreText")).text, "1200$");
  EXPECT_EQ(text(label(GetParam().header1, "Coins/ScoreText")).text, "1200$");
}

// The id serves as the test name because such names may not contain the spaces of the scene names.
INSTANTIATE_TEST_SUITE_P(MenuScreens, Header, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.id); });

using MainMenu = Launch;

TEST_F(MainMenu, EnteringResetsTheLevelIndexAndFramePace) {
  // Values a hunt could leave behind are set on purpose; starting from the defaults, the test
  // would pass without any reset.
  Global_Scripts::CurrLevelIndex = 12;
  engine->time().time_scale = 0.2f;
  open("MainMenu");
  EXPECT_EQ(Global_Scripts::CurrLevelIndex, 0);
  EXPECT_EQ(engine->time().time_scale, 1.0f);
  EXPECT_EQ(engine->time().target_frame_rate, 60);
  EXPECT_EQ(engine->screen.sleep_timeout, -1);
}

TEST_F(MainMenu, CashIsWrittenOnceScoreTextFollows) {
  store->set_int("Coins", 40);
  open("MainMenu");
  store->set_int("Coins", 240);
  // Both labels read the same key. The profile's cash keeps the 40 from the opening, while the
  // header picks up 240 on the next frame.
  frames(1);
  EXPECT_EQ(text("Canvas/ProfilePanel/Box/cash").text, "40");
  EXPECT_EQ(text("Canvas/MainMenuPanel/Header/Coins/ScoreText").text, "240$");
}

TEST_F(MainMenu, BackKeyOpensTheExitPopupAndOnlyYesQuits) {
  open("MainMenu");
  EXPECT_FALSE(active("Canvas/ExitPanel"));
  // The second pass presses Back with the popup already open: it must stay open, neither toggling
  // shut nor quitting.
  for (int i = 0; i < 2; ++i) {
    engine->input().back_pressed = true;
    frames(1);
    EXPECT_TRUE(active("Canvas/ExitPanel"));
  }
  EXPECT_FALSE(device.quit_requested());
  press("Canvas/ExitPanel/Box/No");
  EXPECT_FALSE(active("Canvas/ExitPanel"));
  press("Canvas/MainMenuPanel/Exit");
  ASSERT_TRUE(active("Canvas/ExitPanel"));
  press("Canvas/ExitPanel/Box/Yes");
  // Quitting is only a request noted by the device, so the test process runs on and can still
  // check that the popup closed.
  EXPECT_TRUE(device.quit_requested());
  EXPECT_FALSE(active("Canvas/ExitPanel"));
}

TEST_F(MainMenu, BackdropArrivesBehindTheStartUpCover) {
  open("MainMenu");
  EXPECT_TRUE(active("Canvas/StartLoadingPanel"));
  // One frame after opening, the backdrop must not be there yet: either no such object exists or
  // the menu holds no reference to it. The five frames below are enough for it to arrive and the
  // cover to go.
  ASSERT_TRUE(engine->find_any("MainMenuScene") == nullptr || !MM_Script::instance->MMCutScebeObj);
  frames(5);
  EXPECT_FALSE(active("Canvas/StartLoadingPanel"));
  ASSERT_TRUE(MM_Script::instance->MMCutScebeObj);
  EXPECT_EQ(MM_Script::instance->MMCutScebeObj->name, "MainMenuScene");
}

TEST_F(MainMenu, BackdropCyclesThroughThreeShots) {
  open("MainMenu");
  frames(5);
  // A shot is chosen by enabling its camera and a herd by activating its object, so the two are
  // read in different ways. Both look the object up afresh on each call.
  auto shot = [&](int i) { return find("MainMenuScene/Shot" + std::to_string(i)).get<tl::Camera>()->enabled(); };
  auto herd = [&](int i) { return active("MainMenuScene/Animals" + std::to_string(i)); };
  EXPECT_TRUE(shot(1) && !shot(2) && !shot(3));
  EXPECT_TRUE(herd(1) && !herd(2) && !herd(3));
  // The waits sample just around each cut: the fade is up after 13.1 s and shot 2 shows 0.3 s
  // later. Shot 3 follows within 20.3 s and shot 1 returns within another 34.3 s, so a round takes
  // about 68 s.
  seconds(13.1f);
  EXPECT_TRUE(active("Canvas/CameraFade"));
  seconds(0.3f);
  EXPECT_FALSE(active("Canvas/CameraFade"));
  EXPECT_TRUE(shot(2) && !shot(1));
  EXPECT_TRUE(herd(2) && !herd(1));
  seconds(20.3f);
  EXPECT_TRUE(shot(3) && herd(3));
  seconds(34.3f);
  EXPECT_TRUE(shot(1) && herd(1) && !shot(3));
}

TEST_F(MainMenu, LightningFlickersTheSkyEveryEightPointFourSeconds) {
  open("MainMenu");
  auto exposure = [&] { return engine->render_settings.skybox->get_float("_Exposure"); };
  EXPECT_FLOAT_EQ(exposure(), 0.85f);
  // Sample inside the long steps: 0.3-3.05 s reads 0.5, 3.05-3.25 s 0.85.
  seconds(1.0f, 0.01f);
  EXPECT_FLOAT_EQ(exposure(), 0.5f);
  // This brings the clock to about 3.15 s, the middle of the short bright step. The finer frame
  // time of 0.01 s keeps the sample well inside its 0.2 s.
  seconds(2.15f, 0.01f);
  EXPECT_FLOAT_EQ(exposure(), 0.85f);
  // One full period later the phase is the same, so the reading must be too.
  seconds(8.4f, 0.01f);
  EXPECT_FLOAT_EQ(exposure(), 0.85f);
  // About 12.05 s have passed, which is 3.65 s into the second period and past its bright step.
  seconds(0.5f, 0.01f);
  EXPECT_FLOAT_EQ(exposure(), 0.5f);
}

TEST_F(MainMenu, SettingsSetQualityAndSound) {
  open("MainMenu");
  press("Canvas/MainMenuPanel/SideMenu/Settings");
  ASSERT_TRUE(active("Canvas/SettingPannel"));
  EXPECT_EQ(find("Canvas/MainMenuPanel/SideMenu/Settings").get<tl::Image>()->color, tl::Color::green());
  press("Canvas/SettingPannel/Box/LOWQuality");
  EXPECT_EQ(engine->quality.level, 0);
  // Choosing one quality must also clear the mark on the others, so both marks are checked.
  EXPECT_TRUE(active("Canvas/SettingPannel/Box/LOWQuality/Selected"));
  EXPECT_FALSE(active("Canvas/SettingPannel/Box/HIGHQuality/Selected"));
  press("Canvas/SettingPannel/Box/MEDIUMQuality");
  EXPECT_EQ(engine->quality.level, 1);
  press("Canvas/SettingPannel/Box/SoundOff");
  EXPECT_EQ(engine->audio_listener.volume, 0.0f);
  press("Canvas/SettingPannel/Box/SoundOn");
  EXPECT_EQ(engine->audio_listener.volume, 1.0f);
  press("Canvas/SettingPannel/Box/Close");
  EXPECT_FALSE(active("Canvas/SettingPannel"));
}

TEST_F(MainMenu, OnlyTheLastSideButtonPressedIsHighlighted) {
  open("MainMenu");
  press("Canvas/MainMenuPanel/SideMenu/Privacy");
  press("Canvas/MainMenuPanel/SideMenu/RateUs");
  auto colour = [&](const char* b) {
    return find(std::string("Canvas/MainMenuPanel/SideMenu/") + b).get<tl::Image>()->color;
  };
  EXPECT_EQ(colour("RateUs"), tl::Color::green());
  EXPECT_EQ(colour("Privacy"), tl::Color::white());
  // Play is not a side button, yet pressing it must clear the highlight as well.
  press("Canvas/MainMenuPanel/Play");
  EXPECT_EQ(colour("RateUs"), tl::Color::white());
}

TEST_F(MainMenu, PlayLeavesForLevelSelectionBehindAFullBar) {
  open("MainMenu");
  frames(5);
  press("Canvas/MainMenuPanel/Play");
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
  int frames_taken = 0;
  // The cap of 400 frames ends the loop if the scene never changes, so a stuck load fails the
  // check below and does not hang the run.
  while (engine->active_scene()->name() == "MainMenu" && frames_taken < 400) {
    frames(1);
    ++frames_taken;
  }
  EXPECT_EQ(engine->active_scene()->name(), "Level Selection");
  // 101 steps of 0.01: the hundredth leaves the fill a hair below 1.
  EXPECT_GE(frames_taken, 101);
  EXPECT_LE(frames_taken, 104);
}

TEST_F(MainMenu, ProfileYesOpensTheProfileScene) {
  open("MainMenu");
  press("Canvas/MainMenuPanel/Header/PlayerFace");
  ASSERT_TRUE(active("Canvas/ProfilePanel"));
  press("Canvas/ProfilePanel/Box/No");
  EXPECT_FALSE(active("Canvas/ProfilePanel"));
  // The side button is a second way to the panel that the player's face opened above.
  press("Canvas/MainMenuPanel/SideMenu/Profile");
  press("Canvas/ProfilePanel/Box/Yes");
  // The scene shares its name with the panel under Canvas. Only the active scene counts here, so
  // the open panel cannot satisfy the check.
  EXPECT_TRUE(run_until_scene("ProfilePanel"));
}

TEST_F(MainMenu, RewardSideBarSwapsItsAnimators) {
  open("MainMenu");
  auto* animator = MM_Script::instance->DailyRewardAnimator.get();
  press("Canvas/RewardOn");
  EXPECT_FALSE(active("Canvas/RewardOn"));
  EXPECT_TRUE(active("Canvas/RewardBar"));
  EXPECT_EQ(animator->controller, tl::AnimatorResources::load("Animation/RewardOnAnimator"));
  press("Canvas/RewardBar/Hide");
  EXPECT_TRUE(active("Canvas/RewardOn"));
  EXPECT_EQ(animator->controller, tl::AnimatorResources::load("Animation/RewardOffAnimator"));
  // Hiding brings the opening button back at once, but the bar itself stays for a while: still
  // there at 0.4 s and gone by 0.6 s.
  seconds(0.4f);
  EXPECT_TRUE(active("Canvas/RewardBar"));
  seconds(0.2f);
  EXPECT_FALSE(active("Canvas/RewardBar"));
}

TEST_F(MainMenu, GiftOpensTheRewardPanelAndClearsTheBarAnimator) {
  open("MainMenu");
  // This press plays the first of the three sounds counted at the end; opening the gift adds the
  // other two.
  press("Canvas/RewardOn");
  press("Canvas/RewardBar/Open");
  EXPECT_TRUE(active("Canvas/DailyRewardPanel"));
  EXPECT_EQ(MM_Script::instance->DailyRewardAnimator->controller, nullptr);
  // Two clicks: the button's own and the one of the bar closing.
  EXPECT_EQ(find("MainMenu").get<tl::AudioSource>()->one_shots_played(), 3);
}

}  // namespace
}  // namespace menus_test
