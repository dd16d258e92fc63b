// The rifle's firing cycle, magazine, zoom and the rifle holder around it.
#include <gtest/gtest.h>

#include "platform/shooting/RifleHolder.h"
#include "platform/shooting/ScriptControls.h"
#include "tests/shooting/ShootingRange.h"

namespace {

// Fires, reloads and zooms the range's rifle and checks the state left after a known number of
// frames. gunState carries the cycle: 0 is ready, 1 the cool-down after a bolt-action shot, 2 the
// bolt stroke, 3 a requested reload and 4 the reload under way. AmmoIn counts the chambered
// cartridge and Clip those in the magazine, which a reload fills from AmmoPack. Tests set Gun's
// fields directly to reach a starting point, then let frames move the cycle on.
struct Rifle : range::Range {
  void SetUp() override {
    Range::SetUp();
    open();
    frames(60);  // past the first fire-rate window
  }
  int bullets_in_scene() {
    int n = 0;
    for (auto& r : scene().roots())
      if (r->get<AS_Bullet>() && !r->destroy_pending()) ++n;
    return n;
  }
  // Cases are known by the name of the instantiated copy and looked for among the scene roots
  // only, so a case parented to another object would not be counted.
  int cases_in_scene() {
    int n = 0;
    for (auto& r : scene().roots())
      if (r->name == "ShellCase(Clone)") ++n;
    return n;
  }
};

TEST_F(Rifle, BoltActionCycleWithTheLastCartridge) {
  Gun& g = gun();
  ASSERT_FALSE(g.SemiAuto);
  g.Clip = 1;
  g.AmmoIn = 1;
  g.Shoot();
  EXPECT_EQ(g.gunState, 1);
  EXPECT_EQ(g.AmmoIn, 0);
  // The shot empties only the chamber; the magazine gives up its cartridge later, during the bolt
  // stroke.
  EXPECT_EQ(g.Clip, 1);
  // Cool-down, then the bolt takes the last cartridge from the magazine.
  ASSERT_TRUE(run_until([&] { return g.gunState == 2; }, 120));
  // cooldowntime is the moment the cool-down began and CooldownTime its length. The tolerance
  // allows about three frames of 1/60 s.
  EXPECT_NEAR(e.time().time - g.cooldowntime, g.CooldownTime, 0.05);
  EXPECT_EQ(g.Clip, 0);
  ASSERT_TRUE(run_until([&] { return g.gunState == 0; }, 120));
  EXPECT_EQ(g.AmmoIn, 1);
  EXPECT_TRUE(g.boltout);
  EXPECT_EQ(cases_in_scene(), 1);
  frames(60);
  g.Shoot();
  EXPECT_EQ(g.Clip, 0);
  // With nothing left in the magazine, firing the chambered cartridge asks for a reload at once
  // instead of entering the cool-down.
  EXPECT_EQ(g.gunState, 3);
}

TEST_F(Rifle, ReloadDrawsFromTheSparePackAndAnEmptyPackReturnsToReady) {
  Gun& g = gun();
  g.InfinityAmmo = false;
  // Fewer spares than ClipSize, so the reload can fill the magazine only to 20 of 30.
  g.AmmoPack = 20;
  g.ClipSize = 30;
  g.Reload();
  EXPECT_EQ(g.gunState, 3);
  // Cartridges still in the rifle are given up, not returned to the pack: the refill below comes
  // to exactly the 20 spares.
  EXPECT_EQ(g.Clip, 0);
  EXPECT_EQ(g.AmmoIn, 0);
  frames(1);
  EXPECT_EQ(g.gunState, 4);
  ASSERT_TRUE(run_until([&] { return g.gunState != 4; }, 400));
  EXPECT_EQ(g.Clip, 20);
  EXPECT_EQ(g.AmmoPack, 0);
  // The empty chamber is filled by a bolt cycle.
  ASSERT_TRUE(run_until([&] { return g.gunState == 0 && g.AmmoIn == 1; }, 200));
  EXPECT_EQ(g.Clip, 19);

  // With no spares, a reload still gives up the 19 cartridges in the magazine, but it must fall
  // back to ready rather than enter state 4 with nothing to load.
  g.Reload();
  frames(1);
  EXPECT_EQ(g.gunState, 0);
  EXPECT_EQ(g.Clip, 0);
  EXPECT_EQ(g.AmmoPack, 0);
}

TEST_F(Rifle, ReloadRequestOutsideReadyDoesNothing) {
  Gun& g = gun();
  // The states are forced by hand. A request let through here would empty magazine and chamber in
  // the middle of a cycle.
  for (int state : {1, 2, 3, 4}) {
    g.gunState = state;
    g.Clip = 7;
    g.AmmoIn = 1;
    g.Reload();
    EXPECT_EQ(g.gunState, state);
    EXPECT_EQ(g.Clip, 7);
    EXPECT_EQ(g.AmmoIn, 1);
  }
}

TEST_F(Rifle, FireGateHoldsShotsWithinTheFireRate) {
  Gun& g = gun();
  g.SemiAuto = true;
  g.FireRate = 0.5f;
  g.Clip = 10;
  g.Shoot();
  EXPECT_EQ(g.Clip, 9);
  EXPECT_EQ(g.gunState, 0);
  frames(12);  // 0.2 s
  g.Shoot();
  EXPECT_EQ(g.Clip, 9);
  // Now 32 frames, about 0.53 s, after the first shot. The refused request at 0.2 s must not have
  // restarted the 0.5 s window, or this shot would be held as well.
  frames(20);
  g.Shoot();
  EXPECT_EQ(g.Clip, 8);
  // A semi-automatic rifle throws a case with every shot.
  EXPECT_EQ(cases_in_scene(), 2);
}

TEST_F(Rifle, ShotOffTargetStartsItsBulletAfterAHundredthAndKeepsTheView) {
  Gun& g = gun();
  g.Shoot();
  ASSERT_TRUE(g.bullet);
  auto* flight = g.bullet->get<AS_Bullet>();
  // The bullet object exists as soon as Shoot() returns, but its flight is off. The delay of 0.01
  // s is shorter than a frame, so one frame is enough to start it.
  EXPECT_FALSE(flight->enabled());
  EXPECT_FALSE(follow::followChk);
  frames(1);
  EXPECT_TRUE(flight->enabled());
  EXPECT_TRUE(g.NormalCamera->enabled());
  EXPECT_FALSE(g.followCam->enabled());
}

TEST_F(Rifle, ZoomToggleStepsUpAndLeavesAfterTheLastStep) {
  Gun& g = gun();
  g.ZoomFOVLists = {30, 15, 8};
  g.ZoomToggle();
  EXPECT_TRUE(g.Zooming);
  // The first toggle lands on index 1, not 0, so three steps take two toggles up and a third to
  // leave.
  EXPECT_EQ(g.IndexZoom, 1);
  g.ZoomToggle();
  EXPECT_EQ(g.IndexZoom, 2);
  g.ZoomToggle();
  EXPECT_FALSE(g.Zooming);
  EXPECT_EQ(g.IndexZoom, 0);
}

TEST_F(Rifle, ZoomDeltaStaysWithinTheSteps) {
  Gun& g = gun();
  g.ZoomFOVLists = {30, 15};
  g.ZoomDelta(1);
  g.ZoomDelta(1);
  EXPECT_EQ(g.IndexZoom, 1);
  g.ZoomDelta(-1);
  g.ZoomDelta(-1);
  EXPECT_EQ(g.IndexZoom, 0);
  // A rifle that is not active ignores zoom steps, even ones within the range.
  g.Active = false;
  g.ZoomDelta(1);
  EXPECT_EQ(g.IndexZoom, 0);
}

TEST_F(Rifle, ScopeSensitivityAndFieldOfViewFollowTheZoomStep) {
  Gun& g = gun();
  g.ZoomFOVLists = {30, 15, 8};
  g.MouseSensitive = 1;
  g.Zoom();
  g.IndexZoom = 2;
  float fov = g.NormalCamera->field_of_view;
  frames(1);
  EXPECT_NEAR(g.MouseSensitiveZoom, 0.128f, 1e-6f);
  // The field of view eases by a tenth of the remaining gap per frame, so one frame after zooming
  // in it has covered a tenth of the way to 8.
  EXPECT_NEAR(g.NormalCamera->field_of_view, fov + (8 - fov) / 10, 1e-4f);
  EXPECT_TRUE(look().Noise);
  frames(1);
  EXPECT_NEAR(look().sensitivityXMult, 0.128f, 1e-6f);
  // The thermal camera zooms with the sight.
  EXPECT_FLOAT_EQ(rig.animal_camera->get<tl::Camera>()->field_of_view, g.NormalCamera->field_of_view);
  g.Zoom();
  // Leaving the scope eases back too: a tenth per frame over 80 frames leaves about 0.02 % of the
  // gap.
  frames(80);
  EXPECT_NEAR(g.NormalCamera->field_of_view, g.fovTemp, 0.01f);
  EXPECT_FALSE(look().Noise);
}

TEST_F(Rifle, ZoomButtonSwapsCrosshairForScope) {
  Gun& g = gun();
  g.Zoom();
  EXPECT_TRUE(g.crossHairOwnUse->object().active_self());
  EXPECT_FALSE(g.simpleAim->object().active_self());
  EXPECT_TRUE(g.mainSlider->object().active_self());
  g.Zoom();
  EXPECT_FALSE(g.crossHairOwnUse->object().active_self());
  EXPECT_TRUE(g.simpleAim->object().active_self());
}

TEST_F(Rifle, SliderPicksTheStepAndShowsTheMagnification) {
  Gun& g = gun();
  g.ZoomFOVLists = {35, 20, 12, 8};
  // Four steps have indices 0 to 3, so the slider's maximum is the last index, and step 4 below is
  // refused with a reason.
  g.mainSlider->set_max_value(3);
  ASSERT_TRUE(tl::shooting_controls::set_zoom_step(e, 3));
  EXPECT_EQ(g.IndexZoom, 3);
  EXPECT_TRUE(g.Zooming);
  EXPECT_FALSE(g.simpleAim->object().active_self());
  EXPECT_EQ(zoom_text->text, "15X");
  std::string why;
  EXPECT_FALSE(tl::shooting_controls::set_zoom_step(e, 4, &why));
  EXPECT_FALSE(why.empty());
}

TEST_F(Rifle, AudioPitchFollowsTheClockButNotBelowHalf) {
  // Slow motion this deep would drag the sound down to almost nothing if the pitch simply copied
  // the time scale; it stops at 0.5.
  e.time().time_scale = 0.00125f;
  frames(1);
  EXPECT_FLOAT_EQ(gun().audiosource->pitch(), 0.5f);
  e.time().time_scale = 0.8f;
  frames(1);
  EXPECT_FLOAT_EQ(gun().audiosource->pitch(), 0.8f);
}

TEST_F(Rifle, HolderCarriesOnlyTheShownRifleAndSizesTheSlider) {
  auto* holder = rig.rifle_holder->get<tl::RifleHolder>();
  ASSERT_EQ(holder->rifle_count(), 1);
  EXPECT_EQ(&gun(), rig.guns_model[0]->get<Gun>());
  EXPECT_TRUE(gun().Active);
  // The slider's value is a zoom index, so its maximum has to be one less than the number of
  // steps.
  EXPECT_FLOAT_EQ(rig.widgets.mainSlider->max_value, static_cast<float>(gun().ZoomFOVLists.size() - 1));
  EXPECT_EQ(gun().NormalCamera.get(), rig.sight_camera->get<tl::Camera>());
  // The fire button reaches the rifle through the holder.
  rig.touch_controls->find_child("FireButton")->get<tl::Button>()->click();
  EXPECT_TRUE(gun().bullet);
}

TEST_F(Rifle, PutAwayRifleDropsTheScopeAndTheFieldOfView) {
  Gun& g = gun();
  g.Zoom();
  g.IndexZoom = 1;
  frames(5);
  g.SetActive(false);
  EXPECT_FALSE(g.Active);
  EXPECT_FALSE(g.object().active_self());
  EXPECT_FALSE(g.Zooming);
  EXPECT_EQ(g.IndexZoom, 0);
  // No frame runs after SetActive(false), so the field of view must be restored at once, not
  // eased. A put-away rifle gets no chance to finish the easing.
  EXPECT_FLOAT_EQ(g.NormalCamera->field_of_view, g.fovTemp);
  EXPECT_FLOAT_EQ(g.object().local_position.y, g.positionTemp.y - 1);
}

}  // namespace
