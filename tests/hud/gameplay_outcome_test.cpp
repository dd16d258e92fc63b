// How a level is won or lost, and every way out of the gameplay scene, on the real scene.
#include "tests/hud/gameplay_fixture.h"

#include "level/DamageCharacter.h"
#include "level/CutScenes.h"
#include "menus/MissionSelection.h"

namespace {

using gameplay_test::Headless;

// Lets shoot_heart reach the fixture of the running test. Each test must point it at its own
// Headless before the first shot, as the previous one is gone by then.
Headless* g_h = nullptr;
// A hit of 100 in the heart zone kills a full-health animal at once. The assertion needs a void
// function and returns from this helper alone; the calling test carries on after a failure.
void shoot_heart(tl::Object& animal) { ASSERT_EQ(g_h->shoot(animal, "Zone_Heart", 100), "Heart") << animal.name; }

// Lists the living animals, spares included, so its size can exceed the number of kills the level
// asks for. Tests take the list before shooting and keep using its indices after some of the
// animals have died.
std::vector<tl::Object*> targets(const Headless& h) {
  std::vector<tl::Object*> out;
  for (auto* dm : h.engine.find_all<DamageManager>())
    if (!dm->isDead) out.push_back(&dm->object());
  return out;
}

int stars_shown(const Headless& h) {
  int n = 0;
  // Reads each star's own switch, so the count does not depend on whether the panel around it is
  // visible.
  for (auto& s : h.hud().SuccessStars) n += s->active_self();
  return n;
}

// The second kill, not the first, starts the three-second wait. Four seconds pass after the first
// kill without a win, longer than the delay, so no win can have been pending. The second kill
// clears GameStarted at once, although the panel comes up between 2.95 s and 3.05 s later.
TEST(GameplayOutcome, TwoKillLevelWinsThreeSecondsAfterTheSecondKill) {
  Headless h;
  g_h = &h;
  h.open_level(2);  // deer, two kills
  h.start_play();
  auto animals = targets(h);
  ASSERT_EQ(animals.size(), 2u);
  shoot_heart(*animals[0]);
  EXPECT_EQ(h.text("Canvas/GamePlayUI/TopBar/HuntedAnimal"), "0/2") << "redrawn next frame";
  h.frames(1);
  EXPECT_EQ(h.text("Canvas/GamePlayUI/TopBar/HuntedAnimal"), "1/2");
  EXPECT_TRUE(Global_Scripts::GameStarted) << "one of two kills leaves the level running";
  h.play_seconds(4);
  EXPECT_FALSE(h.active("Canvas/SuccessPanel"));
  shoot_heart(*animals[1]);
  EXPECT_FALSE(Global_Scripts::GameStarted);
  h.play_seconds(2.95);
  EXPECT_FALSE(h.active("Canvas/SuccessPanel"));
  h.play_seconds(0.1);
  EXPECT_TRUE(h.active("Canvas/SuccessPanel"));
}

// Winning moves Unlocked on by one when the level played equals the stored value, as with level 4
// and 4 stored, which gives 5. Replaying an older level, such as 3 with 7 stored, leaves it at 7.
// The last level follows the same rule and stores 20.
TEST(GameplayOutcome, UnlockHappensOnlyForTheNewestLevel) {
  struct Case {
    int level, stored, after;
  } cases[] = {{4, 4, 5}, {4, 5, 5}, {3, 7, 7}, {7, 7, 8}, {19, 19, 20}};
  for (const Case& c : cases) {
    Headless h;
    g_h = &h;
  g_h = &h;
    h.store->set_int("Unlocked", c.stored);
    h.open_level(c.level);
    h.start_play();
    for (tl::Object* a : targets(h)) shoot_heart(*a);
    h.play_seconds(3.1);
    ASSERT_TRUE(h.active("Canvas/SuccessPanel")) << c.level;
    EXPECT_EQ(h.store->get_int("Unlocked", 0), c.after) << "level " << c.level << " with " << c.stored;
  }
}

// Each case wins the newest level, so Unlocked also goes up by one: 0 to 1 earns one star, 6 to 7
// two, and 13 to 14 three. At 19 to 20 the count stays at three.
TEST(GameplayOutcome, StarsFollowTheUnlockProgressNotTheLevel) {
  struct Case {
    int stored, stars;  // stored "Unlocked" before winning the newest level
  } cases[] = {{0, 1}, {6, 2}, {13, 3}, {19, 3}};
  for (const Case& c : cases) {
    Headless h;
    g_h = &h;
  g_h = &h;
    h.store->set_int("Unlocked", c.stored);
    h.open_level(c.stored);
    h.start_play();
    for (tl::Object* a : targets(h)) shoot_heart(*a);
    h.play_seconds(3.1);
    EXPECT_EQ(stars_shown(h), c.stars) << "Unlocked " << c.stored << " -> " << c.stored + 1;
  }
}

TEST(GameplayOutcome, PendingWinBeatsTheTimeOut) {
  Headless h;
  g_h = &h;
  h.open_level(0);
  h.start_play();
  // With 1.5 s left, the clock would run out halfway through the three-second wait if the kill did
  // not end the race. Neither the failure panel nor the time-up text may appear.
  Timer::timemanager->time = 1.5f;
  shoot_heart(*targets(h)[0]);
  h.play_seconds(3.1);
  EXPECT_TRUE(h.active("Canvas/SuccessPanel"));
  EXPECT_FALSE(h.active("Canvas/FailedPanel"));
  EXPECT_FALSE(h.active("Canvas/GamePlayUI/Timeup"));
}

TEST(GameplayOutcome, AFurtherDeathAfterTheTargetIsMetShowsTheWinAgain) {
  Headless h;
  g_h = &h;
  // Makes level 15 the newest, so the first win unlocks 16 and the second finds a level that no
  // longer qualifies.
  h.store->set_int("Unlocked", 15);
  h.open_level(15);  // moose and bull: two kills, a spare bull in the level's group
  h.start_play();
  auto animals = targets(h);
  ASSERT_EQ(animals.size(), 3u);
  shoot_heart(*animals[0]);
  shoot_heart(*animals[1]);
  h.play_seconds(1);
  shoot_heart(*animals[2]);  // the spare dies while the win is pending
  EXPECT_EQ(DamageManager::KilledAnimal, 3);
  h.play_seconds(2.1);
  ASSERT_TRUE(h.active("Canvas/SuccessPanel"));
  EXPECT_EQ(h.store->get_int("Unlocked", 0), 16);
  // Closed by hand, since a panel that is already open could not reveal a second showing.
  h.hud().successPanel->set_active(false);
  h.play_seconds(0.7);
  EXPECT_FALSE(h.active("Canvas/SuccessPanel"));
  h.play_seconds(0.5);
  EXPECT_TRUE(h.active("Canvas/SuccessPanel")) << "3 s after the later death, the win shows again";
  EXPECT_EQ(h.store->get_int("Unlocked", 0), 16) << "level 15 is no longer the newest: nothing more unlocks";
}

// The win hands the screen back to the cut scene: its object and main camera come on, while the
// wanderers, the HUD and the surviving spare go off. The spare is not dead, so its inactive state
// comes from the win and not from a kill.
TEST(GameplayOutcome, TheWinHidesEveryRemainingAnimal) {
  Headless h;
  g_h = &h;
  h.open_level(15);
  h.start_play();
  auto animals = targets(h);
  ASSERT_EQ(animals.size(), 3u);
  shoot_heart(*animals[0]);
  shoot_heart(*animals[1]);
  h.play_seconds(3.1);
  ASSERT_TRUE(h.active("Canvas/SuccessPanel"));
  EXPECT_FALSE(animals[2]->active_self()) << "the spare is hidden behind the win screen";
  EXPECT_TRUE(h.hud().CutSceneObj->active_self());
  EXPECT_TRUE(CutScenes::instance->CutsceneMainCamera->active_self());
  EXPECT_FALSE(h.hud().RandomObj->active_self());
  EXPECT_FALSE(h.active("Canvas/GamePlayUI"));
}

TEST(GameplayOutcome, TimeOutFailsWithTheReasonShown) {
  Headless h;
  g_h = &h;
  h.open_level(0);
  h.start_play();
  Timer::timemanager->time = 0.5f;
  h.play_seconds(0.6);
  EXPECT_TRUE(h.active("Canvas/FailedPanel"));
  EXPECT_TRUE(Global_Scripts::timeOver);
  // Game time practically stops on a loss, so anything timed in scaled seconds makes no visible
  // progress behind the panel.
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 0.0001f);
  EXPECT_EQ(h.text("Canvas/FailedPanel/FailReason"), "TIME IS UP");
  EXPECT_FALSE(h.hud().EnvironmentObj->active_self());
}

// The first 60 points wound the player and bring up the health bar, and the second 60 kill. The
// panel is then closed by hand and a third hit applied, to show that damage to a dead player does
// not fail the level again.
TEST(GameplayOutcome, ThePlayersDeathFailsTheLevelOnce) {
  Headless h;
  g_h = &h;
  h.open_level(10);
  h.start_play();
  tl::Object* player = h.engine.find_with_tag("Player");
  ASSERT_NE(player, nullptr);
  auto* health = player->get<DamageCharacter>();
  ASSERT_NE(health, nullptr);
  health->ApplyDamage(60);
  EXPECT_TRUE(h.active("Canvas/GamePlayUI/HealthBarFrame"));
  health->ApplyDamage(60);
  EXPECT_TRUE(h.active("Canvas/FailedPanel"));
  EXPECT_EQ(h.text("Canvas/FailedPanel/FailReason"), "YOU WERE KILLED");
  EXPECT_TRUE(Global_Scripts::GameStarted) << "a loss leaves the play flags as they were";
  h.hud().failedPanel->set_active(false);
  health->ApplyDamage(60);
  EXPECT_FALSE(h.active("Canvas/FailedPanel"));
}

TEST(GameplayOutcome, RestartReplaysTheSameLevelFromAFreshCount) {
  Headless h;
  g_h = &h;
  h.open_level(3);
  h.start_play();
  shoot_heart(*targets(h)[0]);
  h.play_seconds(3.1);
  ASSERT_TRUE(h.press("Canvas/SuccessPanel/RestartBtn"));
  // The kill count is static and survives a scene change, so the tap itself has to clear it.
  // Otherwise the replay would begin with a kill already counted.
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 1);
  EXPECT_TRUE(h.active("Canvas/loadingPanel"));
  h.frames(210);
  EXPECT_EQ(h.engine.active_scene()->name(), "Game_Play");
  EXPECT_EQ(Global_Scripts::CurrLevelIndex, 3);
  // The scene's name is the same before and after the reload, so the briefing being up again is
  // what shows that the level really started afresh.
  h.frames(10);
  EXPECT_TRUE(h.active("Canvas/ObjectivePanel"));
}

// Level 18 leads straight into level 19 in the same scene. After level 19 the index still goes up,
// to 20, but the player lands in the level selection with ActiveMission off.
TEST(GameplayOutcome, NextLevelAfterLevelEighteenAndAfterTheLast) {
  struct Case {
    int level;
    const char* scene;
    bool active_mission;
  } cases[] = {{18, "Game_Play", true}, {19, "Level Selection", false}};
  for (const Case& c : cases) {
    Headless h;
    g_h = &h;
  g_h = &h;
    h.open_level(c.level);
    h.start_play();
    for (tl::Object* a : targets(h)) shoot_heart(*a);
    h.play_seconds(3.1);
    ASSERT_TRUE(h.press("Canvas/SuccessPanel/NextBtn"));
    EXPECT_EQ(Global_Scripts::CurrLevelIndex, c.level + 1);
    EXPECT_EQ(DamageManager::KilledAnimal, 0);
    EXPECT_EQ(MissionSelection::ActiveMission, c.active_mission);
    // The load takes many frames and the button can be tapped again meanwhile. A second step would
    // skip a level.
    h.press("Canvas/SuccessPanel/NextBtn");  // a second tap changes nothing
    EXPECT_EQ(Global_Scripts::CurrLevelIndex, c.level + 1);
    h.frames(210);
    EXPECT_EQ(h.engine.active_scene()->name(), c.scene) << c.level;
    // A static flag, cleared here so that the next case and later tests start without it.
    MissionSelection::ActiveMission = false;
  }
}

TEST(GameplayOutcome, HomeFromPauseRestoresTimeBeforeLoading) {
  Headless h;
  g_h = &h;
  h.open_level(0);
  h.start_play();
  ASSERT_TRUE(h.press("Canvas/GamePlayUI/Controls/PauseBtn"));
  EXPECT_TRUE(h.active("Canvas/PausedPanel"));
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 0.001f);
  EXPECT_FALSE(Global_Scripts::GameStarted);
  ASSERT_TRUE(h.press("Canvas/PausedPanel/HomeBtn"));
  // Checked right after the tap, before any frame runs, so the pause's 0.001 scale is not carried
  // into the loading screen or the menu.
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 1);
  EXPECT_TRUE(h.active("Canvas/loadingPanel"));
  h.frames(3);
  EXPECT_GT(h.hud().loadingBar->get<tl::Image>()->fill_amount(), 0);
  EXPECT_EQ(h.text("Canvas/loadingPanel/loadingText").find("<size=35>"), 0u);
  h.frames(210);
  EXPECT_EQ(h.engine.active_scene()->name(), "MainMenu");
  EXPECT_FALSE(Global_Scripts::GameStarted) << "stays off until the next briefing is dismissed";
}

// During play no end or pause panel is open, so the tap clears the count and starts no load. The
// 300 frames exceed the 210 that a real restart is given above.
TEST(GameplayOutcome, RestartWithNoPanelOnlyResetsTheCount) {
  Headless h;
  g_h = &h;
  h.open_level(2);
  h.start_play();
  shoot_heart(*targets(h)[0]);
  h.hud().OnTapRestart();
  EXPECT_EQ(DamageManager::KilledAnimal, 0);
  EXPECT_FALSE(h.active("Canvas/loadingPanel"));
  h.frames(300);
  EXPECT_EQ(h.engine.active_scene()->name(), "Game_Play");
}

TEST(GameplayOutcome, FailedShotPairHidesTheCrosshairThenFails) {
  Headless h;
  g_h = &h;
  h.open_level(0);
  h.start_play();
  // The two calls belong together in this order: the first hides the crosshair and shows the
  // message, the second takes the message away and brings up the failure panel.
  h.hud().Lev_Fail_Text();
  EXPECT_FALSE(h.active("Canvas/GamePlayUI/CrossHair"));
  EXPECT_EQ(h.text("Canvas/GamePlayUI/failedText"), "Sorry You Failed to Shoot the Target Point");
  EXPECT_TRUE(h.active("Canvas/GamePlayUI/failedText"));
  h.hud().Lev_Fail_Wait();
  EXPECT_TRUE(h.active("Canvas/FailedPanel"));
  EXPECT_FALSE(h.find("Canvas/GamePlayUI/failedText")->active_self());
}

}  // namespace
