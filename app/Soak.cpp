/*
 * Drives an App with randomly chosen actions and tests a set of rules after each frame, until the
 * time is up or a rule fails. A step does one action and then runs a random number of frames; the
 * check after each frame compares the store with what the frame before left, then looks at the
 * hunt. When the game quits, a new App takes its place and the remembered coins and rifles are
 * read again. Recent actions are kept as short notes, so a failure can print them with the seed.
 */
#include "app/Soak.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/gameplay/GameplayTerrain.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/AnimalHealth.h"
#include "menus/Guns_Selection.h"
#include "platform/core/Ui.h"
#include "platform/shooting/ScriptControls.h"
#include "platform/store/PlayerState.h"
#include "shooting/AS_Bullet.h"
#include "state/Global_Scripts.h"

namespace tl {

namespace {

namespace ps = player_state;
using Clock = std::chrono::steady_clock;

// How far below the ground a living animal's origin may be before it counts as fallen through.
constexpr float kUnderGroundTolerance = 0.5f;
// Frames after the last bullet is gone by which the shot's slow motion must be over.
constexpr int kTimeScaleGraceFrames = 30;

class Soak {
 public:
  // launch() runs in the body because it reads options_ and launches_, which must be initialised
  // by then.
  Soak(const Options& o) : options_(o), rng_(o.seed) { launch(); }

  // One random action and the frames after it. False once a rule is broken.
  bool step() {
    act();
    // One action in ten is followed by a long stretch of 30 to 269 frames, the others by 1 to 12.
    const int frames = roll(10) == 0 ? 30 + roll(240) : 1 + roll(12);
    for (int i = 0; i < frames; ++i) {
      app_->frame(options_.frame_time);
      ++frames_;
      // The rules are tested before the quit request is looked at, so the last frame before a
      // relaunch is checked too.
      if (!check()) return false;
      if (app_->device().quit_requested()) {
        note("the game quit; launching it again");
        // The frames left in this step are dropped, since they belonged to the App that has just
        // been replaced.
        launch();
        return true;
      }
    }
    return true;
  }

  void report(double seconds) const {
    std::printf(
        "soak: %lld frames, %lld actions (%lld presses, %lld shots, %lld scene changes, %d launches), "
        "%lld shots with their slow motion checked, %lld animal checks; %.0f frames per second\n",
        frames_, actions_, presses_, shots_, scene_changes_, launches_, time_scale_checks_, animal_checks_,
        seconds > 0 ? static_cast<double>(frames_) / seconds : 0.0);
  }

  const std::string& broken() const { return broken_; }

 private:
  // Gives 0 to n - 1, so roll(6) gives 0 to 5. n must be above zero, as the remainder by zero is
  // undefined; lists are therefore tested for being empty before an index is rolled.
  int roll(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  Engine& engine() { return app_->engine(); }
  std::string scene_name() {
    Scene* s = engine().active_scene();
    return s ? s->name() : "";
  }

  // Keeps the newest 12 notes; a thirteenth pushes out the oldest. The scene name is the one
  // active at the time of the call.
  void note(std::string what) {
    recent_.push_back(std::to_string(frames_) + ": " + scene_name() + ": " + std::move(what));
    if (recent_.size() > 12) recent_.pop_front();
  }

  void launch() {
    Options o = options_;
    // Only the first launch can pass on the fresh option; a relaunch after a quit clears it.
    o.fresh = launches_ == 0 && options_.fresh;
    // Destroys the old App before the new one is built. Assigning alone would construct the new
    // one first, and both would exist at once.
    app_.reset();
    app_ = std::make_unique<App>(o);
    // Buttons that open web pages must not start a browser.
    app_->device().set_url_opener("/bin/true");
    app_->start();
    ++launches_;
    // Takes the starting balance and rifles from the new App's store, so the first check() has
    // something to compare with.
    read_ledger();
  }

  void read_ledger() {
    coins_ = app_->store().get_int(ps::kCoins);
    owned_.assign(static_cast<size_t>(ps::rifle_count()), false);
    for (int i = 0; i < ps::rifle_count(); ++i) owned_[static_cast<size_t>(i)] = ps::gun_owned(app_->store(), i);
  }

  // One roll of 0 to 99 picks the action by rising thresholds. The hunting actions take 0 to 39;
  // in other scenes those rolls fall through to the back key, which then covers 0 to 43. A new
  // threshold must keep this order.
  void act() {
    ++actions_;
    Engine& e = engine();
    const bool hunting = scene_name() == "Game_Play";
    const int r = roll(100);
    std::string why;
    if (hunting && r < 14) {
      auto animals = e.find_all<AnimalHealth>();
      // With no animal in the scene the roll falls through to the next branch and fires instead.
      if (!animals.empty()) {
        AnimalHealth* a = animals[static_cast<size_t>(roll(static_cast<int>(animals.size())))];
        Vec3 p = a->object().position();
        // Aims 0.3 to 1.2 above the animal's origin, in steps of 0.1.
        p.y += 0.3f + 0.1f * static_cast<float>(roll(10));
        shooting_controls::aim_at(e, p, &why);
        note("aim at " + a->object().name);
        return;
      }
    }
    if (hunting && r < 26) {
      // The shot is counted only when the control reports success, but the note is written either
      // way.
      if (shooting_controls::fire(e, &why)) ++shots_;
      note("fire");
      return;
    }
    if (hunting && r < 31) {
      shooting_controls::zoom(e, &why);
      note("zoom");
      return;
    }
    if (hunting && r < 34) {
      const int step = roll(6);
      shooting_controls::set_zoom_step(e, step, &why);
      note("zoom-step " + std::to_string(step));
      return;
    }
    if (hunting && r < 38) {
      shooting_controls::reload(e, &why);
      note("reload");
      return;
    }
    if (hunting && r < 40) {
      shooting_controls::hold_breath(e, roll(2) == 0, &why);
      note("hold-breath");
      return;
    }
    if (r < 44) {
      e.input().back_pressed = true;
      note("key back");
      return;
    }
    if (r < 47) {
      const auto& names = e.scene_names();
      if (!names.empty()) {
        const std::string& name = names[static_cast<size_t>(roll(static_cast<int>(names.size())))];
        // The level index is set before the scene is requested, and stays within 0 to
        // level_count() - 1.
        if (name == "Game_Play") Global_Scripts::CurrLevelIndex = roll(ps::level_count());
        e.load_scene(name);
        ++scene_changes_;
        note("scene " + name);
        return;
      }
    }
    if (r < 50) {
      // Maps 0 to 200 onto -1 to 1 in hundredths: a roll of 150 gives 0.5.
      const float x = static_cast<float>(roll(201) - 100) / 100.0f;
      e.input().set_axis(roll(2) == 0 ? "Mouse X" : "Mouse Y", x);
      note("axis");
      return;
    }
    press_a_live_button();
  }

  void press_a_live_button() {
    // The pointers are gathered afresh for each press and used at once, so none is held across a
    // frame.
    std::vector<Button*> live;
    for (Button* b : engine().find_all<Button>())
      if (b->interactable && b->object().active_in_hierarchy()) live.push_back(b);
    if (live.empty()) {
      note("no button to press");
      return;
    }
    Button* b = live[static_cast<size_t>(roll(static_cast<int>(live.size())))];
    // Noted before the click, so that the scene and button name are those at the moment of
    // pressing.
    note("press " + b->object().name);
    ++presses_;
    b->click();
  }

  // Stores the message with the notes, oldest first, and returns false so that a check can return
  // the call directly.
  bool fail(const std::string& rule) {
    broken_ = "soak: broken after frame " + std::to_string(frames_) + " (seed " + std::to_string(options_.seed) +
              "): " + rule + "\nsoak: the last actions:\n";
    for (const std::string& r : recent_) broken_ += "  " + r + "\n";
    return false;
  }

  bool check() {
    Store& store = app_->store();
    // Coins never negative, and every rifle that became owned was paid for in full.
    const int coins = store.get_int(ps::kCoins);
    if (coins < 0) return fail("the balance is negative (" + std::to_string(coins) + ")");
    // Starts at 1, so rifle 0 is never compared. coins_ and owned_ still hold the values of the
    // previous frame here.
    for (int i = 1; i < ps::rifle_count(); ++i) {
      const bool now = ps::gun_owned(store, i);
      const bool before = owned_[static_cast<size_t>(i)];
      if (before && !now) return fail("rifle " + std::to_string(i) + " is no longer owned");
      if (!before && now) {
        // A rifle may become owned only while a shop instance exists and lists a price for its
        // index.
        const Guns_Selection* shop = Guns_Selection::instance.get();
        if (!shop || i >= static_cast<int>(shop->GunPrice.size()))
          return fail("rifle " + std::to_string(i) + " became owned outside the shop");
        const int price = shop->GunPrice[static_cast<size_t>(i)];
        // The balance must drop by exactly the price within the same frame: from 1200 to 700 for a
        // price of 500.
        if (coins_ - coins != price)
          return fail("rifle " + std::to_string(i) + " (price " + std::to_string(price) + ") became owned while the balance went from " +
                      std::to_string(coins_) + " to " + std::to_string(coins));
      }
      owned_[static_cast<size_t>(i)] = now;
    }
    // Updated only after the loop, which needs the old balance for each rifle.
    coins_ = coins;

    // Stored indexes and counters within their ranges.
    struct Range {
      std::string_view key;
      int lo, hi;
    };
    // Both bounds are inclusive. The unlocked count may equal level_count(), while the stored
    // level must stay one below it.
    for (const Range& r : {Range{ps::kUnlocked, 0, ps::level_count()}, Range{ps::kSelectedGun, 0, ps::rifle_count() - 1},
                           Range{ps::kLastReward, 0, 7}, Range{ps::kLevel, 0, ps::level_count() - 1},
                           Range{ps::kScreenResolutionCounter, 0, 4}}) {
      const int v = store.get_int(r.key);
      if (v < r.lo || v > r.hi)
        return fail("\"" + std::string(r.key) + "\" holds " + std::to_string(v) + ", outside " + std::to_string(r.lo) +
                    " to " + std::to_string(r.hi));
    }
    if (Global_Scripts::CurrLevelIndex < 0 || Global_Scripts::CurrLevelIndex > ps::level_count())
      return fail("the current level index is " + std::to_string(Global_Scripts::CurrLevelIndex));

    return check_hunt();
  }

  bool check_hunt() {
    Engine& e = engine();
    if (scene_name() != "Game_Play") {
      // Leaving the hunt drops a countdown in progress, so the clock is not judged in another
      // scene.
      frames_without_bullet_ = -1;
      return true;
    }
    // After a shot, once its bullet is gone, time runs at full speed again (unless the
    // player paused, the level was lost or the opening still holds the clock).
    const bool bullets = !e.find_all<AS_Bullet>().empty();
    // Each frame with a bullet restarts the count. Without one it climbs, and the clock is tested
    // once, on reaching 30; later frames pass that value and test nothing until another bullet
    // appears.
    if (bullets) {
      frames_without_bullet_ = 0;
    } else if (frames_without_bullet_ >= 0 && ++frames_without_bullet_ == kTimeScaleGraceFrames) {
      const GamePlay_GUI_Handler* hud = GamePlay_GUI_Handler::instance.get();
      const auto shown = [](const Ref<Object>& o) { return o && o->active_in_hierarchy(); };
      const bool held = !hud || shown(hud->pausedPanel) || shown(hud->failedPanel) || !Global_Scripts::GameStarted;
      // When the clock is held on that one frame, the test for this shot is skipped, not
      // postponed.
      if (!held) {
        ++time_scale_checks_;
        const float ts = e.time().time_scale;
        if (std::fabs(ts - 1.0f) > 1e-6f)
          return fail("time scale " + std::to_string(ts) + " " + std::to_string(kTimeScaleGraceFrames) +
                      " frames after the last bullet was gone");
      }
    }
    // No living animal under the ground.
    if (frames_ % 10 == 0) {
      // Runs on every tenth frame only. Dead animals and those outside the terrain square are
      // passed over.
      for (AnimalHealth* a : e.find_all<AnimalHealth>()) {
        if (a->isDead) continue;
        const Vec3 p = a->object().position();
        if (std::fabs(p.x) > terrain::kHalfSize || std::fabs(p.z) > terrain::kHalfSize) continue;
        ++animal_checks_;
        const float ground = terrain::ground_height(p.x, p.z);
        // With the ground at 2.0 and a tolerance of 0.5, an origin at 1.4 fails and one at 1.6
        // passes.
        if (p.y < ground - kUnderGroundTolerance)
          return fail(a->object().name + " is " + std::to_string(ground - p.y) + " m under the ground at (" +
                      std::to_string(p.x) + ", " + std::to_string(p.z) + ")");
      }
    }
    return true;
  }

  Options options_;
  std::mt19937_64 rng_;
  std::unique_ptr<App> app_;
  std::deque<std::string> recent_;
  std::string broken_;
  std::vector<bool> owned_;  // by rifle index, as last seen
  int coins_ = 0;
  // -1 while no shot is being followed, 0 while a bullet exists, then the frames since the last
  // one was gone.
  int frames_without_bullet_ = -1;
  int launches_ = 0;
  long long frames_ = 0, actions_ = 0, presses_ = 0, shots_ = 0, scene_changes_ = 0;
  long long time_scale_checks_ = 0, animal_checks_ = 0;
};

}  // namespace

// The deadline is tested only between steps, so a run may pass it by the rest of one step. With
// zero minutes no step is taken and the result is 0.
int run_soak(const Options& o) {
  Options so = o;
  so.quiet = !o.verbose;
  Soak soak(so);
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.minutes * 60));
  bool ok = true;
  while (ok && Clock::now() < end) ok = soak.step();
  // Measured before anything is printed. The failure text goes to stderr and the totals to stdout,
  // whether or not a rule broke.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok) std::fprintf(stderr, "%s", soak.broken().c_str());
  soak.report(seconds);
  return ok ? 0 : 1;
}

}  // namespace tl
