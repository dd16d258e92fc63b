// The gameplay HUD: set-up, running texts, shot messages, start of play and pause.
#include "tests/hud/gameplay_fixture.h"

#include "menus/Guns_Selection.h"
#include "platform/core/Audio.h"

namespace {

using gameplay_test::Headless;

// The label and the slider both carry a tenth of the level's seconds, so level 0 with its 90 s
// shows "9" and sets the slider to 9. Parsing the expected label for the slider check keeps the
// two from drifting apart, and the success panel has to repeat the same figure.
TEST(GameplayHud, ObjectiveShowsTheLevelTimeOverTenAndThePoints) {
  struct Case {
    int level;
    const char* time;
    const char* points;
  } cases[] = {{2, "12", "200 PTS"}, {0, "9", "100 PTS"}, {19, "24", "1200 PTS"}};
  for (const Case& c : cases) {
    Headless h;
    h.open_level(c.level);
    EXPECT_EQ(h.text("Canvas/ObjectivePanel/ObjTimerText"), c.time) << c.level;
    EXPECT_EQ(h.text("Canvas/SuccessPanel/SuccessObjTimerText"), c.time);
    EXPECT_FLOAT_EQ(h.hud().ObjTimerSlider->value(), std::stof(c.time));
    EXPECT_FLOAT_EQ(h.hud().SuccessObjTimerSlider->value(), std::stof(c.time));
    EXPECT_EQ(h.text("Canvas/GamePlayUI/TopBar/PTSText"), c.points);
    EXPECT_EQ(h.engine.time().target_frame_rate, 60);
    EXPECT_EQ(h.engine.screen.sleep_timeout, -1);
  }
}

// The count-up runs over about two seconds: halfway through, 350 should read near 175, hence the
// window of 150 to 200. The wait then passes the end by 0.1 s, and three more seconds show that
// the total neither overshoots nor starts again.
TEST(GameplayHud, CountUpReachesTheLevelScoreExactlyAndStays) {
  Headless h;
  h.open_level(0);
  h.store->set_int("LevelScore", 350);
  h.hud().process = 2;
  h.hud().checksuccess = true;
  h.play_seconds(1.0);
  // stoi stops at the first character that is not a digit, so the trailing "$" does no harm.
  int mid = std::stoi(h.text("Canvas/SuccessPanel/SocreText"));
  EXPECT_GT(mid, 150);
  EXPECT_LT(mid, 200);
  h.play_seconds(1.1);
  EXPECT_EQ(h.text("Canvas/SuccessPanel/SocreText"), "350$");
  h.play_seconds(3);
  EXPECT_EQ(h.text("Canvas/SuccessPanel/SocreText"), "350$");
  EXPECT_FLOAT_EQ(h.hud().leveltotal, 350);
}

// checksuccess alone is not enough to start the count-up. With no score to count to, lerp stays at
// 0 for the whole three seconds and the label keeps its "0$".
TEST(GameplayHud, NoLevelScoreNeverStartsTheCountUp) {
  Headless h;
  h.open_level(0);
  h.hud().checksuccess = true;
  h.play_seconds(3);
  EXPECT_EQ(h.text("Canvas/SuccessPanel/SocreText"), "0$");
  EXPECT_FLOAT_EQ(h.hud().lerp, 0);
}

// The text shown, the coins paid and the points added to LevelScore are separate figures and need
// not agree: a body shot shows $149, pays 149 coins and adds 150 to LevelScore. Keep the table's
// columns apart when changing one of them. Every case opens its own level, so an earlier shot's
// score is not added to the next.
TEST(GameplayHud, ShotScoreOperationsPayAndShowTheirOwnFigures) {
  struct Case {
    const char* op;
    const char* hit;
    const char* score;
    int coins, level_score;
  } cases[] = {{"HeadShotScore", "HEAD SHOT", "$299", 300, 300},
               {"BodyShotScore", "BODY SHOT", "$149", 149, 150},
               {"BrainShotScore", "BRAIN SHOT", "$249", 250, 250},
               {"HeartShotScore", "HEART SHOT", "$199", 200, 200},
               {"LungsShotScore", "LUNGS SHOT", "$250", 250, 250}};
  for (const Case& c : cases) {
    Headless h;
    h.open_level(0);
    h.store->set_int("Coins", 1000);
    // The operation is looked up by its name, so renaming the method without its string makes this
    // assertion fail.
    ASSERT_TRUE(h.hud().call(c.op)) << c.op;
    EXPECT_EQ(h.text("Canvas/GamePlayUI/hitText"), c.hit);
    EXPECT_EQ(h.text("Canvas/GamePlayUI/ScoreText"), c.score);
    EXPECT_TRUE(h.active("Canvas/GamePlayUI/hitText")) << c.op;
    EXPECT_EQ(h.store->get_int("Coins", 0), 1000 + c.coins) << c.op;
    EXPECT_EQ(h.store->get_int("LevelScore", 0), c.level_score) << c.op;
  }
}

// A second message replaces the text but does not extend the time on screen. The first is shown at
// 0 s and the second at 1 s; both labels are still up at 2.45 s and gone by 2.55 s, which puts the
// end 2.5 s after the first message. Hiding leaves the text in place, so "GOOD SHOT" can still be
// read afterwards.
TEST(GameplayHud, TwoShotMessagesVanishWhenTheFirstOnesTimeIsUp) {
  Headless h;
  h.open_level(0);
  h.hud().HeartShotScore();
  h.play_seconds(1);
  h.hud().show_shot_message("GOOD SHOT", "50 $");
  h.hud().SetOffScoreForRandom();
  h.play_seconds(1.45);
  EXPECT_TRUE(h.find("Canvas/GamePlayUI/hitText")->active_self());
  h.play_seconds(0.1);
  EXPECT_FALSE(h.find("Canvas/GamePlayUI/hitText")->active_self());
  EXPECT_FALSE(h.find("Canvas/GamePlayUI/ScoreText")->active_self());
  EXPECT_EQ(h.text("Canvas/GamePlayUI/hitText"), "GOOD SHOT");
}

// Dismissing the briefing flips several objects together: the cut scene goes off while the player,
// the wanderers, the controls and the map come on. The states before the press are checked too, so
// that an object which was on all along cannot pass for one switched on here.
TEST(GameplayHud, ClaimStartsPlayAndSwapsTheCutSceneForTheWanderers) {
  Headless h;
  h.open_level(0);
  EXPECT_FALSE(Global_Scripts::GameStarted);
  EXPECT_TRUE(h.hud().CutSceneObj->active_self());
  EXPECT_FALSE(h.hud().RandomObj->active_self());
  h.store->set_int("LevelScore", 0);
  h.start_play();
  EXPECT_TRUE(Global_Scripts::GameStarted);
  EXPECT_FALSE(Global_Scripts::timeOver);
  EXPECT_FALSE(h.active("Canvas/ObjectivePanel"));
  EXPECT_TRUE(h.active("Canvas/GamePlayUI/Controls"));
  EXPECT_TRUE(h.active("Canvas/GamePlayUI/MiniMap"));
  EXPECT_TRUE(h.hud().player->active_self());
  EXPECT_TRUE(h.hud().RandomObj->active_self());
  EXPECT_FALSE(h.hud().CutSceneObj->active_self());
  EXPECT_TRUE(h.levels().AllLevels->child(0)->active_self());
  tl::Vec3 at = h.hud().player->position(), spawn = h.levels().PlayerPostions[0]->position();
  EXPECT_NEAR(at.x, spawn.x, 0.05f) << "placed at its spawn point";
  EXPECT_NEAR(at.z, spawn.z, 0.05f);
  // Height gets a wider tolerance than x and z because the player settles on the ground rather
  // than staying at the spawn point's exact height.
  EXPECT_NEAR(at.y, spawn.y, 0.5f) << "standing on the ground";
}

// Resuming sets GameStarted even though the claim button was not pressed. The briefing is
// therefore still on screen while the level time already falls.
TEST(GameplayHud, PausingDuringTheBriefingAndResumingStartsTheClock) {
  Headless h;
  h.open_level(0);
  float limit = Timer::timemanager->time;
  h.hud().OnTapPause();
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 0.001f);
  EXPECT_TRUE(h.active("Canvas/PausedPanel"));
  h.hud().OnTapResume();
  EXPECT_FLOAT_EQ(h.engine.time().time_scale, 1);
  EXPECT_FALSE(h.active("Canvas/PausedPanel"));
  h.play_seconds(1);
  EXPECT_TRUE(h.active("Canvas/ObjectivePanel"));
  EXPECT_LT(Timer::timemanager->time, limit) << "GameStarted is set, so the clock runs";
}

TEST(GameplayHud, AFailedPieceKeepsTheLoadingPanelUp) {
  Headless h;
  // The throwing loader has to be registered before the scene opens, because opening is what
  // requests the piece. The exception does not leave the engine: it ends up as a Failed status on
  // handle3, and the briefing is held back for the whole 120 frames.
  h.engine.register_asset("Environment", {nullptr, [](tl::Scene&, std::shared_ptr<void>) -> tl::Object& {
                                            throw std::runtime_error("broken terrain");
                                          }});
  Global_Scripts::CurrLevelIndex = 0;
  h.engine.open_scene("Game_Play");
  h.frames(120);
  EXPECT_TRUE(h.active("Canvas/GPLoadingPanel"));
  EXPECT_FALSE(h.active("Canvas/ObjectivePanel"));
  EXPECT_EQ(h.hud().handle3->status, tl::AssetStatus::Failed);
  EXPECT_EQ(h.engine.log_lines().back(), "toonCity.empty and urbanCity == false");
}

TEST(GameplayHud, StartPanelSwapsThePanelsTwoSecondsLater) {
  Headless h;
  h.open_level(0);
  // An opened level already shows the briefing, so the two panels are put back to their loading
  // state by hand. Otherwise the swap would have nothing to change.
  h.hud().ObjectivePanel->set_active(false);
  h.hud().GPLoadingPanel->set_active(true);
  h.hud().call("StartPanel");
  h.play_seconds(1.9);
  EXPECT_FALSE(h.hud().ObjectivePanel->active_self());
  h.play_seconds(0.2);
  EXPECT_TRUE(h.hud().ObjectivePanel->active_self());
  EXPECT_FALSE(h.hud().GPLoadingPanel->active_self());
}

// The rifle lists in a scene of their own: chosen in-hand model and stored display model.
TEST(GameplayHudRifles, OnlyTheChosenInHandAndDisplayRiflesShow) {
  tl::Engine e;
  e.echo_log = false;
  auto store = tl::Store::in_memory();
  e.store = store.get();
  e.register_scene("Rifles", 0, [](tl::Scene&) {});
  e.open_scene("Rifles");
  tl::Scene& s = *e.active_scene();
  store->set_int("SelectedGun", 5);
  // Two separate choices are in play: the static index 3 picks the in-hand model and its bolt,
  // while the stored SelectedGun of 5 picks the display model. Different values reveal any mix-up
  // between them.
  Guns_Selection::checkGunIndex = 3;
  tl::Object& o = s.create("Hud");
  // The object is inactive while the lists are filled, so the handler's start-up waits until
  // set_active(true) and finds all ten entries. No frame runs between that call and the checks, so
  // the selection has to happen during activation itself.
  o.set_active(false);
  auto& hud = o.add<GamePlay_GUI_Handler>();
  for (int i = 0; i < 10; ++i) {
    hud.GunsModel.emplace_back(&s.create("Model" + std::to_string(i)));
    hud.GunsBolt.emplace_back(&s.create("Bolt" + std::to_string(i)));
    hud.DummyGuns.emplace_back(&s.create("Dummy" + std::to_string(i)));
  }
  o.set_active(true);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(hud.GunsModel[i]->active_self(), i == 3) << i;
    EXPECT_EQ(hud.GunsBolt[i]->active_self(), i == 3) << i;
    EXPECT_EQ(hud.DummyGuns[i]->active_self(), i == 5) << i;
  }
  // The index is static and outlives this scene, so it is put back for the tests that follow.
  Guns_Selection::checkGunIndex = 0;
}

// Counting one-shots on the source attached to the handler's own object shows where the click is
// played. The count is compared with its value before the press, since set-up may have played
// sounds already.
TEST(GameplayHudRifles, ClickPlaysOnTheControllersOwnSource) {
  Headless h;
  h.open_level(0);
  auto* src = h.hud().get<tl::AudioSource>();
  ASSERT_NE(src, nullptr);
  int before = src->one_shots_played();
  h.press("Canvas/ObjectivePanel/ClaimBtn");
  EXPECT_EQ(src->one_shots_played(), before + 1);
}

}  // namespace
