/*
 * Lowers the screen resolution in steps when gameplay runs slowly, and remembers the result in the
 * store. on_created() fixes the original size that every step is measured from, then applies the
 * saved reduced size in gameplay or the original size in other scenes. on_frame() averages the
 * frame rate over a short window and calls AdjustResolution() once enough slow time has built up.
 * QualityChange() discards the reduction and starts again from the original size.
 */
#include "services/QualitySettingsAdjuster.h"

#include <string>

#include "platform/store/PlayerState.h"
#include "platform/store/Store.h"

namespace ps = tl::player_state;

TL_DESCRIBE(QualitySettingsAdjuster) {
  t.field("thisSceneType", &QualitySettingsAdjuster::thisSceneType)
      .field("currentFrameRate", &QualitySettingsAdjuster::currentFrameRate)
      .field("timerForFPS_Low", &QualitySettingsAdjuster::timerForFPS_Low)
      .field("updateRate", &QualitySettingsAdjuster::updateRate)
      .field("accum", &QualitySettingsAdjuster::accum)
      .field("frames", &QualitySettingsAdjuster::frames)
      .field("timeleft", &QualitySettingsAdjuster::timeleft)
      .field("counter", &QualitySettingsAdjuster::counter)
      .field("timer", &QualitySettingsAdjuster::timer)
      .field("screenWidth", &QualitySettingsAdjuster::screenWidth)
      .field("screenHeight", &QualitySettingsAdjuster::screenHeight)
      .op("UseOptimalResolution", &QualitySettingsAdjuster::UseOptimalResolution)
      .op("UseOriginalResolution", &QualitySettingsAdjuster::UseOriginalResolution)
      .op("QualityChange", &QualitySettingsAdjuster::QualityChange)
      .op("ResetTimeLeft", &QualitySettingsAdjuster::ResetTimeLeft)
      .op("AdjustResolution", &QualitySettingsAdjuster::AdjustResolution);
}

namespace {

struct Step {
  float fraction;
  int stored_counter;
};
// Indexed by the step count before the step. The stored count lags one step behind
// from the second step on; the next launch resumes from it.
constexpr Step kSteps[4] = {{0.9f, 1}, {0.8f, 1}, {0.7f, 2}, {0.6f, 3}};

// Stored sizes come from disk: a damaged entry is reported and leaves the screen alone.
void set_size(tl::Engine& e, int w, int h) {
  if (w <= 0 || h <= 0) {
    e.log("QualitySettingsAdjuster: ignoring unusable resolution " + std::to_string(w) + "x" + std::to_string(h));
    return;
  }
  e.screen.set_resolution(w, h, false);
}

}  // namespace

void QualitySettingsAdjuster::on_created() {
  tl::Engine& e = engine();
  e.screen.full_screen = true;
  tl::Store* store = e.store;
  // Without a store the native size is the base, and no saved resolution is applied.
  if (!store) {
    screenWidth = static_cast<float>(e.screen.native_width);
    screenHeight = static_cast<float>(e.screen.native_height);
    return;
  }
  // The native size is recorded only once. Later runs read it back, so steps do not compound on a
  // size that was already reduced.
  if (store->has_key(ps::kGotOriginals)) {
    screenWidth = static_cast<float>(store->get_int(ps::kOriginalResolutionWidth));
    screenHeight = static_cast<float>(store->get_int(ps::kOriginalResolutionHeight));
  } else {
    screenWidth = static_cast<float>(e.screen.native_width);
    screenHeight = static_cast<float>(e.screen.native_height);
    store->set_int(ps::kOriginalResolutionWidth, e.screen.native_width);
    store->set_int(ps::kOriginalResolutionHeight, e.screen.native_height);
    store->set_int(ps::kGotOriginals, 1);
  }
  if (thisSceneType == SceneType::Gameplay) {
    UseOptimalResolution();
    counter = store->has_key(ps::kScreenResolutionCounter) ? store->get_int(ps::kScreenResolutionCounter) : 0;
  } else {
    UseOriginalResolution();
  }
}

// About 30 fixed steps per second.
void QualitySettingsAdjuster::on_first_frame() { engine().time().fixed_delta_time = 0.0334f; }

void QualitySettingsAdjuster::on_frame() {
  const tl::Time& t = engine().time();
  const float dt = t.delta_time;
  timeleft -= dt;
  // A frame of no game time (time scale 0) says nothing about the frame rate.
  if (dt > 0) {
    // Dividing the time scale by scaled time gives the real frame rate: at scale 0.5, a dt of 0.01
    // counts as 50 frames per second.
    accum += t.time_scale / dt;
    frames += 1;
  }
  if (timeleft <= 0) {
    // With no counted frames the previous rate stands, which also avoids a division by zero.
    if (frames > 0) currentFrameRate = accum / static_cast<float>(frames);
    ResetTimeLeft();
    accum = 0;
    frames = 0;
  }
  if (thisSceneType == SceneType::Gameplay && currentFrameRate < 20) {
    // Adds up game time spent below 20 frames per second. A faster window does not clear it, so
    // separate slow spells count together.
    timer += dt;
    if (timer >= timerForFPS_Low) {
      timer = 0;
      if (counter <= 3) AdjustResolution();
    }
  }
}

void QualitySettingsAdjuster::AdjustResolution() {
  // After the fourth step counter is 4 and the resolution stays at 0.6 of the original. The test
  // also keeps a bad saved counter from indexing outside kSteps.
  if (counter < 0 || counter > 3) return;
  const Step& s = kSteps[counter];
  // With a 1920x1080 original and counter 1, the fraction 0.8 gives 1536x864. The saved counter is
  // 1, and counter then becomes 2.
  const int w = static_cast<int>(screenWidth * s.fraction);
  const int h = static_cast<int>(screenHeight * s.fraction);
  set_size(engine(), w, h);
  if (tl::Store* store = engine().store) {
    store->set_int(ps::kScreenResolutionCounter, s.stored_counter);
    store->set_int(ps::kScreenResolutionWidth, w);
    store->set_int(ps::kScreenResolutionHeight, h);
  }
  counter += 1;
}

void QualitySettingsAdjuster::UseOptimalResolution() {
  tl::Store* store = engine().store;
  if (store && store->has_key(ps::kScreenResolutionWidth))
    set_size(engine(), store->get_int(ps::kScreenResolutionWidth), store->get_int(ps::kScreenResolutionHeight));
}

void QualitySettingsAdjuster::UseOriginalResolution() {
  tl::Store* store = engine().store;
  if (store && store->has_key(ps::kGotOriginals))
    set_size(engine(), store->get_int(ps::kOriginalResolutionWidth), store->get_int(ps::kOriginalResolutionHeight));
}

void QualitySettingsAdjuster::QualityChange() {
  tl::Store* store = engine().store;
  if (store && store->has_key(ps::kGotOriginals)) {
    set_size(engine(), store->get_int(ps::kOriginalResolutionWidth), store->get_int(ps::kOriginalResolutionHeight));
    // UseOptimalResolution() tests only the width key, so removing it is enough to disable the
    // saved size, although the height stays stored.
    store->delete_key(ps::kScreenResolutionWidth);
    store->delete_key(ps::kScreenResolutionCounter);
  }
  counter = 0;
  timer = 0;
}

// An updateRate of 2 gives a half-second window. Zero or a negative rate falls back to one second.
void QualitySettingsAdjuster::ResetTimeLeft() { timeleft = updateRate > 0 ? 1.0f / updateRate : 1.0f; }
