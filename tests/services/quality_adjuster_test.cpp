// Adaptive resolution: frame-rate measurement, the four steps down, what is stored for
// the next launch and the main menu's return to the native size.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"
#include "services/QualitySettingsAdjuster.h"

namespace {

namespace ps = tl::player_state;
using SceneType = QualitySettingsAdjuster::SceneType;

// One launch of the game on a 1280 x 720 screen, sharing the store with later launches.
struct Launch {
  tl::Engine e;
  QualitySettingsAdjuster* q = nullptr;
  // Plays the start of the game: the store is the only thing carried over from an earlier launch,
  // while engine, scene and adjuster are new. low_seconds is how long the frame rate may stay low
  // before a step down, and update_rate is the number of measurements per second.
  Launch(tl::Store& store, SceneType type, float low_seconds = 2, float update_rate = 1) {
    e.echo_log = false;
    e.store = &store;
    e.screen.native_width = e.screen.width = 1280;
    e.screen.native_height = e.screen.height = 720;
    // The values are captured by copy because the engine keeps the builder. It runs inside
    // open_scene, so the fields are set before the first frame.
    e.register_scene("S", 0, [type, low_seconds, update_rate](tl::Scene& s) {
      auto& adj = s.create("Settings").add<QualitySettingsAdjuster>();
      adj.thisSceneType = type;
      adj.timerForFPS_Low = low_seconds;
      adj.updateRate = update_rate;
    });
    e.open_scene("S");
    q = e.find_first<QualitySettingsAdjuster>();
  }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) e.frame(dt);
  }
  std::pair<int, int> size() const { return {e.screen.width, e.screen.height}; }
  bool logged(const std::string& text) const {
    for (auto& l : e.log_lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// The store belongs to the fixture and outlives each Launch, which lets one test run several
// launches against the same saved values.
struct Adjuster : ::testing::Test {
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
};

TEST_F(Adjuster, FirstLaunchStoresTheNativeSizeAndAsksForFullScreen) {
  Launch l(*store, SceneType::Gameplay);
  EXPECT_TRUE(l.e.screen.full_screen);
  EXPECT_EQ(store->get_int(ps::kGotOriginals), 1);
  EXPECT_EQ(store->get_int(ps::kOriginalResolutionWidth), 1280);
  EXPECT_EQ(store->get_int(ps::kOriginalResolutionHeight), 720);
  EXPECT_EQ(l.q->screenWidth, 1280);
  EXPECT_EQ(l.q->counter, 0);
  EXPECT_EQ(l.size(), (std::pair{1280, 720}));
  l.frames(1, 1.0f / 60);
  EXPECT_FLOAT_EQ(l.e.time().fixed_delta_time, 0.0334f);
}

TEST_F(Adjuster, TheFirstMeasurementIsTheVeryFirstFrameAlone) {
  Launch l(*store, SceneType::Gameplay, 100);
  l.frames(1, 0.25f);  // a slow first frame: 4 fps
  EXPECT_FLOAT_EQ(l.q->currentFrameRate, 4);
  // The interval starts again at 1 / updateRate, here 1 second.
  EXPECT_FLOAT_EQ(l.q->timeleft, 1);
  EXPECT_FLOAT_EQ(l.q->timer, 0.25f) << "counts as low at once";
  // Fast frames after it: the low reading holds until the next interval ends.
  l.frames(59, 1.0f / 60);
  EXPECT_FLOAT_EQ(l.q->currentFrameRate, 4);
  EXPECT_NEAR(l.q->timer, 0.25f + 59.0f / 60, 1e-4);
  // The second 1 s interval ends within these two frames, and the new reading replaces the 4 fps.
  l.frames(2, 1.0f / 60);
  EXPECT_NEAR(l.q->currentFrameRate, 60, 0.01);
  const float timer = l.q->timer;
  l.frames(30, 1.0f / 60);
  EXPECT_EQ(l.q->timer, timer) << "no low time at 60 fps";
}

TEST_F(Adjuster, MeasuresOncePerIntervalOfTheUpdateRate) {
  // Four updates per second give an interval of 0.25 s. The first frame of 0.0625 s reads as 16
  // fps on its own.
  Launch l(*store, SceneType::Gameplay, 100, 4);
  l.frames(1, 0.0625f);
  EXPECT_FLOAT_EQ(l.q->timeleft, 0.25f);
  l.frames(1, 0.125f);  // 8 fps, half of the quarter second
  EXPECT_FLOAT_EQ(l.q->currentFrameRate, 16);
  EXPECT_EQ(l.q->frames, 1);
  // Two frames in 0.25 s give 8 fps, and the frame count starts again from 0.
  l.frames(1, 0.125f);  // the interval is over: a new reading of its two frames
  EXPECT_FLOAT_EQ(l.q->currentFrameRate, 8);
  EXPECT_EQ(l.q->frames, 0);
}

TEST_F(Adjuster, SlowGameplayStepsDownFourTimesAtMostAndRemembersTheSize) {
  struct Step {
    int w, h, stored_counter;
  };
  // The sizes are 0.9, 0.8, 0.7 and 0.6 of 1280 x 720, each taken from the native size and not
  // from the step before. The stored counter trails the live one: after the fourth step the
  // adjuster holds 4 and the store 3.
  const Step expect[] = {{1152, 648, 1}, {1024, 576, 1}, {896, 504, 2}, {768, 432, 3}};
  {
    Launch l(*store, SceneType::Gameplay, 2);
    for (const Step& s : expect) {
      // 21 frames of 0.1 s pass the 2 s limit once, so each round gives exactly one step.
      l.frames(21, 0.1f);  // 10 fps for 2.1 s
      EXPECT_EQ(l.size(), (std::pair{s.w, s.h}));
      EXPECT_FALSE(l.e.screen.full_screen) << "each step leaves full screen off";
      EXPECT_EQ(store->get_int(ps::kScreenResolutionWidth), s.w);
      EXPECT_EQ(store->get_int(ps::kScreenResolutionHeight), s.h);
      EXPECT_EQ(store->get_int(ps::kScreenResolutionCounter), s.stored_counter);
      l.frames(1, 0.1f);
    }
    EXPECT_EQ(l.q->counter, 4);
    // Another 20 s of low frame rate, ten times the limit, must change nothing once the fourth
    // step is taken.
    l.frames(200, 0.1f);
    EXPECT_EQ(l.size(), (std::pair{768, 432})) << "never below 0.6";
    EXPECT_EQ(l.q->counter, 4);
  }
  {
    Launch next(*store, SceneType::Gameplay, 2);
    EXPECT_EQ(next.size(), (std::pair{768, 432})) << "the next gameplay starts at the stored size";
    // The counter comes from the store, so this launch starts at 3 although the last one ended at
    // 4.
    EXPECT_EQ(next.q->counter, 3);
    EXPECT_EQ(next.q->screenWidth, 1280) << "steps stay fractions of the native size";
  }
  {
    Launch menu(*store, SceneType::Mainmenu, 2);
    EXPECT_EQ(menu.size(), (std::pair{1280, 720})) << "the main menu restores the native size";
    menu.frames(100, 0.1f);
    EXPECT_EQ(menu.size(), (std::pair{1280, 720})) << "and never steps down";
  }
}

TEST_F(Adjuster, AFastGameNeverStepsDown) {
  Launch l(*store, SceneType::Gameplay, 1);
  l.frames(600, 1.0f / 30);
  EXPECT_EQ(l.size(), (std::pair{1280, 720}));
  // The size is written only by a step down, so a missing key shows that none happened.
  EXPECT_FALSE(store->has_key(ps::kScreenResolutionWidth));
}

TEST_F(Adjuster, AStoredNativeSizeWinsOverTheCurrentScreen) {
  // This flag marks the native size as already saved, so the launch takes the stored 1920 x 1080
  // and does not record its own 1280 x 720.
  store->set_int(ps::kGotOriginals, 1);
  store->set_int(ps::kOriginalResolutionWidth, 1920);
  store->set_int(ps::kOriginalResolutionHeight, 1080);
  Launch l(*store, SceneType::Mainmenu);
  EXPECT_EQ(l.q->screenWidth, 1920);
  EXPECT_EQ(l.size(), (std::pair{1920, 1080}));
}

TEST_F(Adjuster, QualityChangeGoesBackToTheNativeSizeAndForgetsTheSteps) {
  Launch l(*store, SceneType::Gameplay, 1);
  // 2.5 s of low frame rate against a limit of 1 s gives two steps, which the ASSERT confirms
  // before the reset is tested.
  l.frames(25, 0.1f);
  ASSERT_EQ(l.q->counter, 2);
  ASSERT_TRUE(l.q->call("QualityChange"));
  EXPECT_EQ(l.size(), (std::pair{1280, 720}));
  EXPECT_FALSE(store->has_key(ps::kScreenResolutionWidth));
  EXPECT_FALSE(store->has_key(ps::kScreenResolutionCounter));
  EXPECT_EQ(l.q->counter, 0);
  EXPECT_EQ(l.q->timer, 0);
  // With the stored size gone, this call has to leave the screen as it is.
  ASSERT_TRUE(l.q->call("UseOptimalResolution"));
  EXPECT_EQ(l.size(), (std::pair{1280, 720})) << "nothing stored to use";
}

TEST_F(Adjuster, ADamagedStoredSizeIsReportedAndIgnored) {
  store->set_int(ps::kGotOriginals, 1);
  store->set_int(ps::kOriginalResolutionWidth, 1280);
  store->set_int(ps::kOriginalResolutionHeight, 720);
  store->set_int(ps::kScreenResolutionWidth, 0);
  store->set_int(ps::kScreenResolutionHeight, -5);
  Launch l(*store, SceneType::Gameplay);
  EXPECT_EQ(l.size(), (std::pair{1280, 720}));
  // Width 0 and height -5 are printed as 0x-5. The screen stays at the native size.
  EXPECT_TRUE(l.logged("ignoring unusable resolution 0x-5"));
}

TEST_F(Adjuster, PausedTimeMeasuresNothing) {
  Launch l(*store, SceneType::Gameplay, 1);
  l.frames(2, 1.0f / 60);
  l.e.time().time_scale = 0;
  // Counted as real time these frames would be 20 s at 5 fps, far beyond the limit. A scaled frame
  // time of 0 must also not end up as a divisor, hence the check for a finite rate.
  l.frames(100, 0.2f);
  EXPECT_EQ(l.size(), (std::pair{1280, 720}));
  EXPECT_TRUE(std::isfinite(l.q->currentFrameRate));
}

}  // namespace
