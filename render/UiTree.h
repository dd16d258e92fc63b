#pragma once
// The interface as the window sees it this frame: every widget object of every active
// canvas, in drawing order, with its rectangle and the clip it is drawn under. The scene
// view draws from it and the pointer input hit-tests against it, so both agree on what
// lies on top.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

struct UiNode {
  Object* object = nullptr;
  UiRect rect;           // screen pixels, y down
  UiRect clip;           // what of the rect may show (scroll views)
  float scale = 1;       // reference pixels to screen pixels
  int depth = 0;         // below its canvas
  // Index just past this node's subtree in the list.
  size_t subtree_end = 0;
};

// Canvases by sort order (then scene order: the active scene before the persistent one),
// each subtree depth first. Inactive objects and their children are left out.
std::vector<UiNode> collect_ui(Engine& e, float screen_w, float screen_h);

// Whether the node would take a pointer: a raycast-target graphic that is enabled.
bool ui_raycast_target(const Object& o);

// The topmost raycast target under `p` (screen pixels, y down), or null.
const UiNode* ui_hit(const std::vector<UiNode>& nodes, Vec2 p);

inline bool ui_contains(const UiRect& r, Vec2 p) { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; }
UiRect ui_intersect(const UiRect& a, const UiRect& b);

}  // namespace tl
