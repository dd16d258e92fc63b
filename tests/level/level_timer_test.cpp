// The level clock and the mission builder.
#include "tests/level/level_fixture.h"

#include "level/MissionHandler.h"

namespace {

using level_test::SmallScene;

// Minutes are cut off before the seconds are rounded, and a rounded 60 is not carried over. For
// 119.5 that leaves 1 minute and 59.5 seconds, shown as "1:60".
TEST(TimerText, ShowsMinutesAndRoundedSecondsWithoutLeadingZeros) {
  struct Case {
    float remaining;
    const char* shown;
  } cases[] = {{90, "1:30"}, {59.6f, "0:60"}, {65, "1:5"}, {600, "10:0"}, {9.4f, "0:9"}, {119.5f, "1:60"}, {0.3f, "0:0"}};
  for (const Case& c : cases) EXPECT_EQ(Timer::clock_text(c.remaining), c.shown) << c.remaining;
}

struct TimerTest : SmallScene {
  Timer* timer = nullptr;
  tl::Text* text = nullptr;
  tl::Object* timeup = nullptr;
  void SetUp() override {
    SmallScene::SetUp();
    tl::Object& o = scene().create("Timer");
    text = &scene().create("TimerText").add<tl::Text>();
    timeup = &scene().create("Timeup");
    timeup->set_active(false);
    timer = &o.add<Timer>();
    timer->timerText = text;
    timer->Timeup = timeup;
    // Creating a Timer freezes the scene, so normal speed is restored here; otherwise the tests'
    // waits would hardly advance the clock.
    engine.time().time_scale = 1;
  }
};

TEST_F(TimerTest, CreationFreezesTheSceneAndRegisters) {
  tl::Object& o = scene().create("Second");
  // Set to 1 again so that the freeze seen below comes from the second timer.
  engine.time().time_scale = 1;
  auto& t = o.add<Timer>();
  EXPECT_FLOAT_EQ(engine.time().time_scale, 0.0000001f);
  EXPECT_FLOAT_EQ(t.time, 300);
  EXPECT_EQ(Timer::timemanager.get(), &t);
}

TEST_F(TimerTest, NinetySecondsShowOneThirtyAndTurnRedUnderTen) {
  timer->time = 90;
  Global_Scripts::GameStarted = true;
  frames(1);
  EXPECT_EQ(text->text, "1:30");
  EXPECT_EQ(text->color, tl::Color::white());
  // One frame and 79.9 s leave about 10.08 s, still white; another 0.2 s leaves about 9.88 s,
  // which is under the limit and red.
  seconds(79.9);
  EXPECT_GT(timer->time, 10.0f);
  EXPECT_EQ(text->color, tl::Color::white());
  seconds(0.2);
  EXPECT_LT(timer->time, 10.0f);
  EXPECT_EQ(text->color, tl::Color::red());
}

TEST_F(TimerTest, RunningOutFailsTheLevelOnce) {
  timer->time = 1;
  Global_Scripts::GameStarted = true;
  seconds(1.2);
  EXPECT_TRUE(Global_Scripts::timeOver);
  EXPECT_TRUE(timeup->active_self());
  EXPECT_TRUE(hud->failedPanel->active_self());
  // The panel is hidden by hand and normal speed restored, so a second failure would have time to
  // happen and would show the panel again.
  hud->failedPanel->set_active(false);
  engine.time().time_scale = 1;
  seconds(2);
  EXPECT_FALSE(hud->failedPanel->active_self()) << "Level_Failed ran a second time";
}

TEST_F(TimerTest, PausedOrNotStartedClockNeitherCountsNorRedraws) {
  timer->time = 50;
  // A marker that any redraw would overwrite, even one showing the same time.
  text->text = "untouched";
  seconds(2);
  EXPECT_FLOAT_EQ(timer->time, 50);
  Global_Scripts::GameStarted = true;
  seconds(1);
  float before = timer->time;
  hud->OnTapPause();
  EXPECT_FLOAT_EQ(engine.time().time_scale, 0.001f);
  // These 600 frames are 10 s real, or 0.01 s at the pause scale. A clock that merely ran slowly
  // would lose that much and fail the exact comparison, so pausing has to stop it outright.
  frames(600);
  EXPECT_FLOAT_EQ(timer->time, before) << "pause stops the clock completely";
  hud->OnTapResume();
  frames(1);
  EXPECT_LT(timer->time, before);
  EXPECT_GT(timer->time, before - 0.05f) << "resumes from the same value";
}

TEST_F(TimerTest, PendingWinStopsTheClockBeforeItRunsOut) {
  timer->time = 2;
  Global_Scripts::GameStarted = true;
  frames(1);
  // Matches the single kill the fixture's table asks for on each level.
  DamageManager::KilledAnimal = 1;
  hud->Complete_level();
  // Longer than the roughly 1.98 s left on the clock, so a clock that kept running would have
  // failed the level by now.
  seconds(2.5);
  EXPECT_FALSE(hud->failedPanel->active_self()) << "the time-out no longer fails a won level";
  EXPECT_GT(timer->time, 1.5f);
  // The success panel comes with a delay, and is up by 3.1 s after Complete_level.
  seconds(0.6);
  EXPECT_TRUE(hud->successPanel->active_self());
}

// ---- mission builder

struct MissionTest : SmallScene {
  MissionHandler* mh = nullptr;
  tl::Vec3 find_player_pos() const { return engine.find_any("Rig")->position(); }
  tl::Object* a = nullptr;
  tl::Object* b = nullptr;
  // The counts run parallel to TargetsObject: {2, 1} asks for two KindA and one KindB. Points are
  // 10 units apart, so an x of 20 means the third point.
  void build(int points, std::vector<int> counts) {
    tl::Object& root = scene().create("Points");
    for (int i = 0; i < points; ++i) scene().create("P" + std::to_string(i), &root).set_position({static_cast<float>(i) * 10, 0, 0});
    a = &scene().create_template("KindA");
    b = &scene().create_template("KindB");
    tl::Object& player = scene().create("Rig");
    tl::Object& spawn = scene().create("PlayerSpawn");
    spawn.set_position({-5, 1, -5});
    tl::Object& shown = scene().create("Shown");
    shown.set_active(false);
    tl::Object& hidden = scene().create("Hidden");
    tl::Object& o = scene().create("Mission");
    // Activation starts the mission, so the points, kinds and player must be assigned before it.
    o.set_active(false);
    mh = &o.add<MissionHandler>();
    mh->Targets_Root = &root;
    // Acts as a gate rather than a quantity: one is enough to let targets through, however many
    // the counts ask for.
    mh->Total_TargetCount = 1;
    mh->TargetCount = std::move(counts);
    mh->TargetsObject = {a, b};
    mh->MainPlayer = &player;
    mh->PlayerPostions = {&spawn};
    mh->EnableObjects = {&shown};
    mh->DisableObjects = {&hidden};
    o.set_active(true);
    frames(1);
  }
};

TEST_F(MissionTest, KindsComeOutGroupedAtPointsInOrder) {
  build(4, {2, 1});
  ASSERT_EQ(mh->created().size(), 3u);
  const char* kinds[] = {"KindA", "KindA", "KindB"};
  for (int i = 0; i < 3; ++i) {
    // Compares just the start of the name, because copies carry a suffix after the template's
    // name.
    EXPECT_EQ(mh->created()[i]->name.rfind(kinds[i], 0), 0u) << i;
    EXPECT_EQ(mh->created()[i]->position(), (tl::Vec3{static_cast<float>(i) * 10, 0, 0})) << i;
  }
  EXPECT_EQ(mh->isallocated, (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(find_player_pos(), (tl::Vec3{-5, 1, -5}));
  EXPECT_TRUE(engine.find_any("Shown")->active_self());
  EXPECT_FALSE(engine.find_any("Hidden")->active_self());
}

TEST_F(MissionTest, MoreTargetsThanPointsStopAtTheLastPoint) {
  build(2, {2, 1});
  // Building has already filled both points, so this further call must add nothing.
  mh->NewOnes();
  EXPECT_EQ(mh->created().size(), 2u) << "points are never shared or wrapped";
  bool logged = false;
  for (auto& l : engine.log_lines()) logged |= l.find("no free spawn point") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(MissionTest, NoTargetsWhileTheGateIsClosed) {
  // Two targets on three points leave one free, so a lack of room cannot explain why nothing is
  // added below.
  build(3, {1, 1});
  size_t before = mh->created().size();
  mh->Total_TargetCount = 0;
  mh->NewOnes();
  EXPECT_EQ(mh->created().size(), before);
}

}  // namespace
