// The opening cut scene and its animation-event helpers.
#include "tests/level/level_fixture.h"

#include "level/CutScenes.h"
#include "level/EndMesh.h"
#include "level/HippoCutScene.h"
#include "level/MiddleMesh.h"
#include "platform/core/Animation.h"
#include "platform/core/Render.h"

namespace {

using level_test::SmallScene;

// The rig helper refills these pointers on each call, so after a second call they refer to the
// newest rig's objects while the older ones stay in the scene.
struct CutSceneTest : SmallScene {
  CutScenes* cs = nullptr;
  tl::Text *name = nullptr, *weight = nullptr, *sname = nullptr, *sweight = nullptr;

  // Builds the level tables, the four HUD texts and a cut scene with 20 animals, then runs one
  // frame so its start-up work has happened before the caller checks anything. The level indexes
  // tables of 20 entries, so it must lie between 0 and 19.
  CutScenes& rig(int level, float kg) {
    Global_Scripts::CurrLevelIndex = level;
    tl::Object& lo = scene().create("LevelsHandler");
    // Kept inactive until the tables are filled, because activation is when the handler reads the
    // current level's count and time.
    lo.set_active(false);
    auto& lh = lo.add<LevelsHandler>();
    lh.TargetCount.assign(20, 0);
    lh.TimeCount.assign(20, 60);
    lh.AnimalNames.assign(20, "");
    lh.AnimalWeights.assign(20, 0);
    lh.AnimalNames[level] = "BEAR";
    lh.AnimalWeights[level] = kg;
    lo.set_active(true);
    name = &scene().create("N").add<tl::Text>();
    weight = &scene().create("W").add<tl::Text>();
    sname = &scene().create("SN").add<tl::Text>();
    sweight = &scene().create("SW").add<tl::Text>();
    hud->AnimalNameText = name;
    hud->AnimalWeightText = weight;
    hud->SuccessAnimalNameText = sname;
    hud->SuccessAnimalWeightText = sweight;

    tl::Object& root = scene().create("CutSceneRig");
    root.set_active(false);
    cs = &root.add<CutScenes>();
    cs->CutsceneMainCamera = &scene().create("Cam", &root);
    cs->CutSceneBirds = &scene().create("Flock", &root);
    // Each pose encodes its own index, so a result shows which entry was used. Index 7 gives a
    // camera at x = 7 turned 70 degrees, and a flock at z = 7 turned 35 degrees.
    for (int i = 0; i < 20; ++i) {
      tl::Object& a = scene().create("Animal" + std::to_string(i), &root);
      a.set_active(false);
      cs->TotalAnimals.emplace_back(&a);
      tl::Object& c = scene().create("CamPose" + std::to_string(i), &root);
      c.set_pose({static_cast<float>(i), 2, 0}, tl::Quat::euler(0, 10.0f * static_cast<float>(i), 0));
      cs->CameraPositions.emplace_back(&c);
      tl::Object& b = scene().create("BirdPose" + std::to_string(i), &root);
      b.set_pose({0, 30, static_cast<float>(i)}, tl::Quat::euler(0, 5.0f * static_cast<float>(i), 0));
      cs->TotalBirds.emplace_back(&b);
    }
    // Starts nearly frozen so that a later scale of 1 can be credited to the rig; starting at 1
    // would let that check pass with nothing done.
    engine.time().time_scale = 0.0000001f;
    root.set_active(true);
    frames(1);
    return *cs;
  }
};

TEST_F(CutSceneTest, FirstFrameReleasesTimeAndFillsTheAnimalTexts) {
  // Whole weights are shown without a decimal part, and 95.5 keeps its single digit.
  struct Case {
    float kg;
    const char* shown;
  } cases[] = {{250, "250 KG"}, {95.5f, "95.5 KG"}, {15000, "15000 KG"}};
  for (const Case& c : cases) {
    rig(7, c.kg);
    EXPECT_FLOAT_EQ(engine.time().time_scale, 1);
    EXPECT_EQ(weight->text, c.shown);
    EXPECT_EQ(sweight->text, c.shown) << "the win screen shows the same texts";
    EXPECT_EQ(name->text, "BEAR");
    EXPECT_EQ(sname->text, "BEAR");
  }
}

TEST_F(CutSceneTest, ShowsTheLevelsAnimalAndMovesCameraAndFlock) {
  rig(7, 300);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(cs->TotalAnimals[i]->active_self(), i == 7) << i;
  EXPECT_EQ(cs->CutsceneMainCamera->position(), (tl::Vec3{7, 2, 0}));
  // Rotations are compared by the angle between them, since rounding can make the components
  // differ slightly.
  EXPECT_LT(tl::Quat::angle(cs->CutsceneMainCamera->rotation(), tl::Quat::euler(0, 70, 0)), 0.01f);
  EXPECT_EQ(cs->CutSceneBirds->position(), (tl::Vec3{0, 30, 7}));
}

TEST_F(CutSceneTest, ASecondRigTakesOverTheRegistration) {
  CutScenes& first = rig(3, 100);
  EXPECT_EQ(CutScenes::instance.get(), &first);
  // The first rig stays alive here, so the registration has to move because a newer one was
  // created, not because the old one went away.
  tl::Object& o = scene().create("SecondRig");
  auto& second = o.add<CutScenes>();
  frames(1);
  EXPECT_EQ(CutScenes::instance.get(), &second) << "the level-complete screen needs a live rig";
}

TEST_F(SmallScene, MiddleMeshHoldsTheRigForFiveThousandthsOfASecond) {
  tl::Object& o = scene().create("Middle");
  auto& mm = o.add<MiddleMesh>();
  mm.RingSmoke = &scene().create("Ring");
  mm.BulletCone = &scene().create("Cone");
  mm.RingSmoke->set_active(false);
  mm.BulletCone->set_active(false);
  auto& pivot = scene().create("Pivot").add<tl::Animator>();
  mm.CameraPivot = &pivot;
  frames(1);
  // At normal speed a single frame of about 0.0167 s would already outlast the 0.005 s hold, and
  // the held state could not be observed.
  engine.time().time_scale = 0.01f;  // slow motion stretches the hold to half a second
  // The method is called by its string name, so a rename compiles and shows up as a failure here.
  ASSERT_TRUE(mm.call("activesmoke"));
  EXPECT_TRUE(mm.RingSmoke->active_self());
  EXPECT_TRUE(mm.BulletCone->active_self());
  EXPECT_FALSE(pivot.enabled());
  for (int i = 0; i < 27; ++i) engine.frame(1.0f / 60);  // 0.45 s real
  EXPECT_FALSE(pivot.enabled());
  // The 33 frames so far are 0.55 s real, or 0.0055 s of game time, which is just past the hold.
  for (int i = 0; i < 6; ++i) engine.frame(1.0f / 60);
  EXPECT_TRUE(pivot.enabled());
  EXPECT_TRUE(mm.RingSmoke->active_self()) << "never hidden again";
}

TEST_F(SmallScene, EndMeshPuffsSmokeAndHidesTheFlash) {
  tl::Object& o = scene().create("End");
  auto& em = o.add<EndMesh>();
  em.BigSmoke = &scene().create("Big");
  em.BigSmoke->set_active(false);
  em.Flash = &scene().create("Flash");
  auto& pivot = scene().create("Pivot").add<tl::Animator>();
  em.CameraPivot = &pivot;
  frames(1);
  engine.time().time_scale = 0.01f;
  ASSERT_TRUE(em.call("activesmoke"));
  EXPECT_TRUE(em.BigSmoke->active_self());
  EXPECT_FALSE(em.Flash->active_self());
  EXPECT_FALSE(pivot.enabled());
  for (int i = 0; i < 33; ++i) engine.frame(1.0f / 60);  // 0.55 s real
  EXPECT_TRUE(pivot.enabled());
  EXPECT_TRUE(em.BigSmoke->active_self());
  // In total 78 frames have run: 1.3 s real, or 0.013 s of game time. The smoke therefore outlives
  // the camera hold, which had already ended at the earlier check.
  for (int i = 0; i < 45; ++i) engine.frame(1.0f / 60);  // past 1.25 s real
  EXPECT_FALSE(em.BigSmoke->active_self());
}

TEST_F(SmallScene, HippoSplashStopsAfterTwoSeconds) {
  tl::Object& o = scene().create("Hippo");
  auto& hippo = o.add<HippoCutScene>();
  auto& water = scene().create("Water").add<tl::ParticleSystem>();
  // The effect must be silent beforehand, or the check after ActivePart could pass without that
  // call starting anything.
  water.play_on_awake = false;
  water.stop();
  hippo.WaterEffect = &water;
  frames(1);
  ASSERT_TRUE(hippo.call("ActivePart"));
  EXPECT_TRUE(water.is_playing());
  seconds(1.9);
  EXPECT_TRUE(water.is_playing());
  // Brings the total to 2.1 s, so the two checks bracket the two-second stop.
  seconds(0.2);
  EXPECT_FALSE(water.is_playing());
}

}  // namespace
