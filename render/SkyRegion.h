#pragma once
// Where a camera's sky can show when closed ground lies below it. The sky pass shades every
// pixel it covers, even those the ground already hides; this keeps it to the cells of the
// viewport through which some view ray may pass over the ground to the far plane.
#include <vector>

#include "platform/core/Math.h"
#include "render/DrawList.h"
#include "render/PostPlan.h"

namespace tl {

// The viewport (w x h pixels) in square cells of `cell` pixels; each cell is dropped when
// every ray through it is sure to meet the ground before the far plane. Rectangles in
// viewport pixels, y up: runs of cells along a row, and rows with the same run merged.
// Without usable ground (another layer, the eye off it or below it) the whole viewport.
// The eye is taken to be above the ground where it stands, as every camera of the game is:
// from under the ground its culled faces would leave cells without sky.
std::vector<PixelRect> sky_region(const GroundBound& ground, uint32_t culling_mask, Vec3 eye, const Mat4& inv_viewproj,
                                  int w, int h, int cell);

}  // namespace tl
