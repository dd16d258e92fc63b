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

}  // namespace tl
