#pragma once
// The sky's cloud layer in one texture. The sky shader reads cloud noise at
// uv = dir.xz / (dir.y + 0.15) * 0.12, two octaves of the tiling noise texture summed; only
// |uv| < kCloudReach happens above the horizon, so both octaves are summed here once over that
// square, and each sky pixel pays one texture read instead of two.
#include "render/ProceduralTextures.h"

namespace tl {

inline constexpr float kCloudReach = 0.8f;

// `noise` is the tiling noise (its red channel); the result is `size` x `size`, red = the summed
// noise at uv = (-kCloudReach .. kCloudReach) across, in texel centres.
Image8 bake_cloud_layer(const Image8& noise, int size);

}  // namespace tl
