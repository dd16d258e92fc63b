#pragma once
// What a camera's post effects need before it draws: which full-screen passes run, whether
// the mask (heat, outline) is written, and where on screen the outline can appear at all.
// Plain math, no GL: the software rasteriser pays for every pixel a pass covers, so the
// renderer keeps each pass to the pixels it can change.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render/DrawList.h"

namespace tl {

// Target pixels, GL's way up: x0,y0 included, x1,y1 excluded.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};

struct PostPlan {
  PixelRect viewport;
  float blur = 0;        // radial blur amount, 0 off
  float tint = 0;        // tint strength, 0 off
  bool thermal = false;
  // Thermal: where hot meshes and their halo may be; the rest of the view is graded as
  // cold without reading the mask.
  std::vector<PixelRect> hot;
  PixelRect rim;         // where the outline may be drawn; empty: no outlined mesh in view
  float rim_width = 2;   // pixels

  bool outline() const { return !rim.empty(); }
  bool mask() const { return thermal || outline(); }
  // The grade (thermal, tint) and the blur read the camera's whole picture to write it anew:
  // it is drawn aside.
  bool separate_source() const { return thermal || tint > 0 || blur > 0; }
  bool any() const { return thermal || blur > 0 || tint > 0 || outline(); }
};

// The camera's view-projection as the renderer draws it into a viewport of vw x vh.
Mat4 camera_viewproj(const CameraView& cam, int vw, int vh);

// For each bone of a skinned mesh, the box (in mesh space) of the vertices it moves: placed
// by their bones, these hold the posed mesh far more tightly than its whole bounds placed by
// every bone. Worked out once per mesh and version.
class BoneBoxes {
 public:
  const std::vector<Bounds>& of(const std::shared_ptr<const MeshData>& mesh);

 private:
  struct Entry {
    std::weak_ptr<const MeshData> mesh;
    uint64_t version = 0;
    std::vector<Bounds> boxes;  // empty extents < 0: the bone moves no vertex
  };
  std::unordered_map<const MeshData*, Entry> cache_;
};

enum class Marked { Outlined, Hot };
// The screen rectangle of each mesh this camera sees that is outlined (or hot: emissive),
// grown by `grow` pixels and clipped to the viewport; none when none is in view.
std::vector<PixelRect> marked_regions(const DrawList& list, const CameraView& cam, const PixelRect& viewport, Marked which,
                                      float grow, BoneBoxes& bones);
PixelRect bounding(const std::vector<PixelRect>& rects);
// Overlapping rectangles joined into their bounding one until none overlap; with more than
// `most` left, the bounding one of all.
std::vector<PixelRect> merged(std::vector<PixelRect> rects, size_t most);

PostPlan plan_post(const DrawList& list, const CameraView& cam, const PixelRect& viewport, BoneBoxes& bones);

}  // namespace tl
