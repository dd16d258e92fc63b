/*
 * Builds the menus' keyframed clips in code and hands four of them to the animator resources, each
 * wrapped in a controller with a single state. Registration happens while this file's constants
 * are initialised, and the static inside the function turns any later call into a no-op. The mode
 * opening clip is not registered: each call makes a fresh one for its caller.
 */
#include "content/menus/MenuAnimations.h"

namespace menus_ui {

namespace {

tl::AnimationClipPtr slide(const char* name, tl::Vec3 from, tl::Vec3 to, float length, tl::WrapMode wrap) {
  auto c = std::make_shared<tl::AnimationClip>();
  c->name = name;
  c->length = length;
  c->wrap = wrap;
  c->curves.push_back({"", {{0, from}, {length, to}}, {}});
  return c;
}

// The state's key and the default state are both the clip's own name, so they cannot disagree. The
// clip must not be null, since its name is read here.
tl::AnimatorControllerPtr one_state(const char* name, tl::AnimationClipPtr clip) {
  auto ctl = std::make_shared<tl::AnimatorController>();
  ctl->name = name;
  ctl->default_state = clip->name;
  ctl->states[clip->name] = std::move(clip);
  return ctl;
}

}  // namespace

void register_menu_animators() {
  static const bool done = [] {
    tl::AnimatorResources::add(
        "Animation/RewardOnAnimator",
        one_state("RewardOnAnimator", slide("RewardBarIn", {260, 0, 0}, {0, 0, 0}, 0.35f, tl::WrapMode::ClampForever)));
    tl::AnimatorResources::add(
        "Animation/RewardOffAnimator",
        one_state("RewardOffAnimator", slide("RewardBarOut", {0, 0, 0}, {260, 0, 0}, 0.35f, tl::WrapMode::ClampForever)));

    auto intro = slide("LevelsIn", {0, -90, 0}, {0, 0, 0}, kLevelListIntroSeconds, tl::WrapMode::ClampForever);
    // The event sits on the last key, at 0.6 s, so it marks the moment the list comes to rest.
    // Both use the same constant and move together if the duration changes.
    intro->events.push_back({kLevelListIntroSeconds, "CheckRect", {}});
    tl::AnimatorResources::add("Animation/LevelSelection", one_state("LevelSelection", intro));

    auto pulse = std::make_shared<tl::AnimationClip>();
    pulse->name = "Pulse";
    pulse->length = 1.0f;
    pulse->wrap = tl::WrapMode::Loop;
    // The first and last keys are equal, so the loop restarts without a jump.
    pulse->curves.push_back({"", {{0, {0, 0, 0}}, {0.5f, {0, 10, 0}}, {1.0f, {0, 0, 0}}}, {}});
    tl::AnimatorResources::add("Animation/LevelPulse", one_state("LevelPulse", pulse));
    return true;
  }();
  (void)done;
}

tl::AnimationClipPtr mode_opening_clip() {
  auto c = std::make_shared<tl::AnimationClip>();
  c->name = "ModeOpening";
  c->length = kModeOpeningSeconds;
  c->wrap = tl::WrapMode::Once;
  // Rises 16 units by 0.35 s and settles back by 1.2 s; ModeUnzipped follows just after the peak,
  // at 0.4 s.
  c->curves.push_back({"", {{0, {0, 0, 0}}, {0.35f, {0, 16, 0}}, {kModeOpeningSeconds, {0, 0, 0}}}, {}});
  c->events.push_back({0.4f, "ModeUnzipped", {}});
  c->events.push_back({kModeOpeningSeconds, "OnLevelContaier", {}});
  return c;
}

const bool kAnimatorsRegistered = (register_menu_animators(), true);

}  // namespace menus_ui
