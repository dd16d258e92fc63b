#pragma once
// The menus' animation clips and the animator controllers the game loads by path.
#include "platform/core/Animation.h"

namespace menus_ui {

// Registers "Animation/RewardOnAnimator", "Animation/RewardOffAnimator",
// "Animation/LevelSelection" and "Animation/LevelPulse" (idempotent).
void register_menu_animators();

// The playable mode's opening: ModeUnzipped early, OnLevelContaier at the end.
tl::AnimationClipPtr mode_opening_clip();

inline constexpr float kModeOpeningSeconds = 1.2f;
inline constexpr float kLevelListIntroSeconds = 0.6f;

}  // namespace menus_ui
