// The level set-up: targets at free spawn points, the template each level copies, the
// level's group, the sky and its lightning, and the thermal-vision switch.
#include "tests/level/level_fixture.h"

#include <set>

#include "platform/core/Animation.h"
#include "platform/core/Render.h"

namespace {

using level_test::SmallScene;

// Each build makes a new handler, points and templates and repoints these members, so a test may
// call it repeatedly with different seeds or levels.
struct SetupTest : SmallScene {
  LevelsHandler* lh = nullptr;
  tl::Object* points = nullptr;
  tl::Object* templates = nullptr;

  // A level set-up with `n_points` spawn points and 20 named templates.
  void build(int n_points, int target_count, int level = 0) {
    // Must come before the handler is activated, because the level's table entries are looked up
    // at that moment.
    Global_Scripts::CurrLevelIndex = level;
    points = &scene().create("TargetPoints");
    // Point i stands at x = i, which lets a spawned animal's position reveal the point it took.
    for (int i = 0; i < n_points; ++i) scene().create("P" + std::to_string(i), points).set_position({static_cast<float>(i), 0, 0});
    templates = &scene().create_template("TargetsObject");
    // The children carry their index in the name, so a clone called "T7(Clone)" proves that child
    // 7 was copied.
    for (int i = 0; i < 20; ++i) scene().create("T" + std::to_string(i), templates);
    tl::Object& all = scene().create("AllLevels");
    for (int i = 0; i < 20; ++i) scene().create("Group" + std::to_string(i), &all).set_active(false);
    tl::Object& o = scene().create("LevelsHandler");
    o.set_active(false);
    lh = &o.add<LevelsHandler>();
    lh->TargetCount.assign(20, target_count);
    lh->TimeCount.assign(20, 90);
    lh->Targets_Root = points;
    lh->TargetsObject = templates;
    lh->AllLevels = &all;
    o.set_active(true);
    frames(1);
  }
  // Reads the point numbers back from the animals' x positions. Empty slots are skipped, since the
  // list can be longer than the number of animals that found a point.
  std::vector<int> used_points() const {
    std::vector<int> out;
    for (auto& a : lh->Animals)
      if (a) out.push_back(static_cast<int>(a->position().x));
    return out;
  }
};

TEST_F(SetupTest, EveryPointUsedOnceWhenTargetsMatchPoints) {
  for (uint32_t seed : {1u, 7u, 99u, 12345u}) {
    // Fixed seeds make a failure repeatable, and several of them exercise different draw orders.
    engine.random().seed(seed);
    build(6, 6);
    lh->Target_Instantiater();
    std::vector<int> used = used_points();
    ASSERT_EQ(used.size(), 6u) << seed;
    EXPECT_EQ(std::set<int>(used.begin(), used.end()).size(), 6u) << "seed " << seed;
    EXPECT_EQ(lh->isallocated, std::vector<int>(6, 1));
  }
}

TEST_F(SetupTest, ADrawOnAUsedPointTakesTheNextFreeOneAbove) {
  build(5, 1);
  lh->isallocated = {0, 1, 1, 0, 0};
  // Whatever is drawn, the point taken is free; a draw of 1 or 2 lands on 3.
  std::set<int> taken;
  // The generator is seeded twice with the same value: the first draw predicts the number
  // EnemyGenerator will get, and the second seeding lets it draw that same number. This holds only
  // while its first draw is a range over the five points.
  for (uint32_t seed = 0; seed < 40; ++seed) {
    engine.random().seed(seed);
    int draw = engine.random().range(0, 5);
    engine.random().seed(seed);
    lh->isallocated = {0, 1, 1, 0, 0};
    // Gives the call one empty slot to fill, at the index passed to it, and drops the previous
    // round's animal.
    lh->Animals.assign(1, nullptr);
    lh->EnemyGenerator(0);
    int got = static_cast<int>(lh->Animals[0]->position().x);
    int want = draw == 1 || draw == 2 ? 3 : draw;
    EXPECT_EQ(got, want) << "draw " << draw;
    taken.insert(got);
  }
  EXPECT_EQ(taken.count(1) + taken.count(2), 0u);
}

TEST_F(SetupTest, WhenEveryPointAboveIsUsedANewDrawIsMade) {
  build(4, 1);
  for (uint32_t seed = 0; seed < 30; ++seed) {
    engine.random().seed(seed);
    // Points 2 and 3 are taken, so a draw of 2 or 3 finds nothing free above it. The search does
    // not wrap round; it draws again until it gets 0 or 1.
    lh->isallocated = {0, 0, 1, 1};
    lh->Animals.assign(1, nullptr);
    lh->EnemyGenerator(0);
    int got = static_cast<int>(lh->Animals[0]->position().x);
    EXPECT_TRUE(got == 0 || got == 1) << "only points below the used ones are free, seed " << seed;
  }
}

TEST_F(SetupTest, ZeroTargetsLeaveAnimalsUntouched) {
  build(3, 0);
  // A marker entry: if a count of zero still cleared or resized the list, it would be lost.
  lh->Animals = {points->child(0)};
  lh->Target_Instantiater();
  ASSERT_EQ(lh->Animals.size(), 1u);
  EXPECT_EQ(lh->Animals[0].get(), points->child(0));
}

TEST_F(SetupTest, MoreTargetsThanPointsMakesOnlyAsManyAsFitAndSaysSo) {
  build(2, 4);
  lh->Target_Instantiater();
  EXPECT_EQ(used_points().size(), 2u);
  // The list is sized by the requested count, not by what fitted, so code that walks it must
  // expect empty entries at the end.
  ASSERT_EQ(lh->Animals.size(), 4u);
  EXPECT_FALSE(lh->Animals[3]);
  bool logged = false;
  for (auto& l : engine.log_lines()) logged |= l.find("no free spawn point") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(SetupTest, TemplateMappingSwapsTheFourMisfiledLevels) {
  // Levels 3 and 4 copy children 0 and 1, while 6 and 7 trade places. The remaining rows stand for
  // levels that use the child with their own number.
  struct Case {
    int level, child;
  } cases[] = {{3, 0}, {4, 1}, {6, 7}, {7, 6}, {5, 5}, {0, 0}, {19, 19}};
  for (const Case& c : cases) {
    EXPECT_EQ(LevelsHandler::template_index_for_level(c.level), c.child) << c.level;
    build(2, 1, c.level);
    lh->Target_Instantiater();
    ASSERT_TRUE(lh->Animals[0]);
    EXPECT_EQ(lh->Animals[0]->name, "T" + std::to_string(c.child) + "(Clone)") << "level " << c.level;
  }
}

TEST_F(SetupTest, CreationTakesTheLevelsCountAndTimeIntoTheTimer) {
  // The timer has to exist before the handler is activated, because the handler writes the level's
  // time into it.
  auto& timer = scene().create("Timer").add<Timer>();
  Global_Scripts::CurrLevelIndex = 5;
  tl::Object& o = scene().create("Another");
  o.set_active(false);
  auto& lh2 = o.add<LevelsHandler>();
  lh2.TargetCount.assign(20, 0);
  // Only entry 5 is non-zero, so reading the wrong level would give 0 instead of 3 targets or 150
  // seconds.
  lh2.TargetCount[5] = 3;
  lh2.TimeCount.assign(20, 0);
  lh2.TimeCount[5] = 150;
  lh2.infraTime = 7;
  o.set_active(true);
  EXPECT_EQ(lh2.Total_TargetCount, 3);
  EXPECT_FLOAT_EQ(timer.time, 150) << "replaces the timer's 300 s default";
  EXPECT_FLOAT_EQ(lh2.TempinfraTime, 7);
  EXPECT_EQ(LevelsHandler::instance.get(), &lh2);
}

TEST_F(SetupTest, SkipAllCutscenesShowsOnlyTheLevelsGroup) {
  build(1, 0, 4);
  lh->SkipAllCutscenes();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(lh->AllLevels->child(i)->active_self(), i == 4) << i;
}

TEST_F(SetupTest, SkyTurnsWithGameTimeAndLightningRepeatsEveryEightPointFourSeconds) {
  // The material is in place before the handler runs, so the lightning and rotation have something
  // to write to from the first frame.
  engine.render_settings.skybox = tl::make_material("Sky", tl::Color::white());
  build(1, 0);
  lh->SpeedMove = 2;
  auto& sky = *engine.render_settings.skybox;
  // (step start time, exposure) of one cycle, from the first frame on.
  struct Step {
    double at;
    float exposure;
  } steps[] = {{0.02, 0.85f}, {0.07, 0.5f}, {0.2, 0.85f}, {0.33, 0.5f}, {3.1, 0.85f}, {3.3, 0.5f}, {3.5, 0.85f}, {3.7, 0.5f}, {4.05, 0.85f}, {4.5, 0.5f}, {8.42, 0.85f}};
  double t0 = engine.time().time;
  for (const Step& st : steps) {
    // Waits only for what is left until the sample time, measured from t0, so overshoot by a frame
    // does not add up over the steps.
    seconds(t0 + st.at - engine.time().time);
    EXPECT_FLOAT_EQ(sky.get_float("_Exposure"), st.exposure) << "at " << st.at;
  }
  // Rotation follows the engine's total time multiplied by SpeedMove, here 2, and not the time
  // since this test's t0.
  EXPECT_NEAR(sky.get_float("_Rotation"), static_cast<float>(engine.time().time) * 2, 0.05f);
}

// Sets up its own handler through make instead of build, since it needs a gauge, a button and
// cameras but no spawn points.
struct ThermalTest : SetupTest {
  tl::Button* button = nullptr;
  tl::Animator* button_hint = nullptr;
  tl::Animator* gauge_hint = nullptr;
  tl::Image* gauge = nullptr;
  void make(int pressed) {
    // Stored before the handler exists, because whether the hint plays is settled by the time the
    // first frame ends.
    store->set_int("Pressed", pressed);
    tl::Object& frame = scene().create("GaugeFrame");
    gauge_hint = &frame.add<tl::Animator>();
    // Starts switched off so that an enabled animator can only mean the handler turned the hint
    // on.
    gauge_hint->set_enabled(false);
    gauge = &scene().create("Gauge", &frame).add<tl::Image>();
    gauge->set_fill_amount(0);
    tl::Object& b = scene().create("ThermalBtn");
    button = &b.add<tl::Button>();
    button_hint = &b.add<tl::Animator>();
    tl::Object& cam = scene().create("FPSCamera");
    // The tint and the second camera start disabled while fog starts on, so the thermal switch has
    // to change all three.
    cam.add<tl::ColorTintEffect>().set_enabled(false);
    tl::Object& animal_cam = scene().create("AnimalCamera");
    animal_cam.add<tl::Camera>().set_enabled(false);
    engine.render_settings.fog = true;
    Global_Scripts::CurrLevelIndex = 0;
    tl::Object& o = scene().create("LevelsHandler");
    o.set_active(false);
    lh = &o.add<LevelsHandler>();
    lh->TargetCount.assign(20, 0);
    lh->TimeCount.assign(20, 90);
    lh->infraimg = gauge;
    o.set_active(true);
    frames(1);
  }
};

TEST_F(ThermalTest, HintPlaysUntilTheButtonHasEverBeenPressed) {
  make(0);
  EXPECT_TRUE(gauge_hint->enabled());
  lh->Infra_Active(button);
  EXPECT_EQ(store->get_int("Pressed", 0), 1);
  EXPECT_FALSE(button_hint->enabled());
}

TEST_F(ThermalTest, HintStaysOffOnceThePlayerHasPressedIt) {
  make(1);
  EXPECT_FALSE(gauge_hint->enabled());
}

TEST_F(ThermalTest, GaugeDrainsOverTheThermalTimeThenTheButtonCoolsDown) {
  make(1);
  lh->Infra_Active(button);
  EXPECT_TRUE(LevelsHandler::isInfrared);
  EXPECT_FALSE(button->interactable);
  EXPECT_FLOAT_EQ(gauge->fill_amount(), 1);
  EXPECT_TRUE(engine.find("FPSCamera")->get<tl::ColorTintEffect>()->enabled());
  EXPECT_TRUE(engine.find("AnimalCamera")->get<tl::Camera>()->enabled());
  EXPECT_FALSE(engine.render_settings.fog);
  // Half of the 5 s period has passed, so the gauge should be half empty.
  seconds(2.5);
  EXPECT_NEAR(gauge->fill_amount(), 0.5f, 0.02f);
  seconds(2.55);
  EXPECT_FALSE(LevelsHandler::isInfrared);
  EXPECT_NEAR(gauge->fill_amount(), 0, 0.01f);
  // The remaining time is back at its full 5 s once the period ends, ready for the next use.
  EXPECT_FLOAT_EQ(lh->infraTime, 5);
  EXPECT_FALSE(engine.find("FPSCamera")->get<tl::ColorTintEffect>()->enabled());
  EXPECT_FALSE(engine.find("AnimalCamera")->get<tl::Camera>()->enabled());
  // The cool-down lasts about as long as the period itself: the button is still off some 9.95 s
  // after the press and on again by 10.1 s.
  seconds(4.9);
  EXPECT_FALSE(button->interactable) << "cooling down";
  seconds(0.15);
  EXPECT_TRUE(button->interactable);
}

TEST_F(ThermalTest, APeriodLeftRunningByTheLastSceneEndsSafelyInTheNext) {
  LevelsHandler::isInfrared = true;  // the static outlives the scene that switched it on
  make(1);
  EXPECT_FALSE(lh->infra_btn) << "the button belonged to the scene that was left";
  seconds(5.1);
  EXPECT_FALSE(LevelsHandler::isInfrared);
  // Runs through the cool-down as well, which has to finish even though there is no button to give
  // back.
  seconds(5.1);
  EXPECT_TRUE(button->interactable) << "this scene's button was never taken out of use";
}

TEST_F(ThermalTest, TheSceneButtonNamesItselfByPath) {
  make(1);
  // The argument is the button's path as text, not a pointer, so firing the binding has to find
  // the object and its Button before Infra_Active can use it.
  tl::Binding b{lh, "Infra_Active", std::string("ThermalBtn")};
  b.fire();
  EXPECT_EQ(lh->infra_btn.get(), button);
  EXPECT_TRUE(LevelsHandler::isInfrared);
}

}  // namespace
