#pragma once
// The game's sounds, synthesised at start-up: mono floats at kClipRate.
#include <string>
#include <string_view>
#include <vector>

#include "render/Audio.h"

namespace tl {

// Null for a name that has no recipe. The same name always gives the same samples.
ClipSamples synth_clip(std::string_view name);
const std::vector<std::string>& synth_clip_names();
// Clips meant to repeat without a click at the seam.
bool synth_clip_loops(std::string_view name);

// Where a clip is heard: from its source in the world, or in the player's head (the
// interface's clicks, and the ambience of wind and music, which has its own volume).
enum class ClipPlace { World, Interface, Ambience };
ClipPlace synth_clip_place(std::string_view name);
// Metres within which a sound of the world is at full volume: a shot carries across the
// valley, a footstep is heard close by.
float synth_clip_reach(std::string_view name);

}  // namespace tl
