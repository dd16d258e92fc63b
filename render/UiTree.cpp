/*
 * Flattens the active canvases of both scenes into one list in drawing order, then answers pointer
 * hits from that same list. Canvases are gathered first and sorted, then each is walked depth
 * first, so a parent comes before its children and later nodes lie on top. Hit testing reads the
 * list backwards for that reason. Nodes hold raw object pointers, so a list must not outlive the
 * objects it was collected from.
 */
#include "render/UiTree.h"

#include <algorithm>

namespace tl {

UiRect ui_intersect(const UiRect& a, const UiRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that do not overlap get zero size, never a negative one: spans 0 to 10 and 20 to 30
  // give x0 = 20 and x1 = 10, so the width is 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {

struct Walker {
  float w, h;
  std::vector<UiNode>& out;

  void visit(Object& o, UiRect clip, int depth) {
    if (!o.active_self()) return;
    UiNode n;
    n.object = &o;
    n.rect = layout_rect(o, w, h, &n.scale);
    n.clip = clip;
    n.depth = depth;
    // An index, not a reference: visiting the children grows the vector and may move its elements.
    size_t index = out.size();
    out.push_back(n);
    // A scroll view shows its content only inside its own rectangle.
    UiRect inner = clip;
    // The scroll view's own node keeps the outer clip; only its descendants get the narrower one,
    // and nested scroll views narrow it further.
    if (o.get<ScrollRect>()) inner = ui_intersect(clip, n.rect);
    for (auto& ch : o.children()) visit(*ch, inner, depth + 1);
    // A leaf at index 4 gets 5; a parent there with three descendants gets 8.
    out[index].subtree_end = out.size();
  }
};

void find_canvases(Object& o, std::vector<std::pair<const Canvas*, Object*>>& found) {
  if (!o.active_self()) return;
  if (auto* c = o.get<Canvas>()) {
    found.push_back({c, &o});
    return;  // nested canvases draw as part of this one
  }
  for (auto& ch : o.children()) find_canvases(*ch, found);
}

}  // namespace

std::vector<UiNode> collect_ui(Engine& e, float screen_w, float screen_h) {
  std::vector<std::pair<const Canvas*, Object*>> canvases;
  auto scan = [&](const Scene* s) {
    if (!s) return;
    for (auto& r : s->roots()) find_canvases(*r, canvases);
  };
  scan(e.active_scene());
  scan(&e.persistent_scene());
  // Stable, so canvases with equal sort_order keep the order in which they were found.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const auto& a, const auto& b) { return a.first->sort_order < b.first->sort_order; });
  std::vector<UiNode> out;
  Walker wk{screen_w, screen_h, out};
  for (auto& [canvas, obj] : canvases) wk.visit(*obj, UiRect{0, 0, screen_w, screen_h}, 0);
  return out;
}

bool ui_raycast_target(const Object& o) {
  if (auto* img = o.get<Image>(); img && img->enabled() && img->raycast_target) return true;
  if (auto* t = o.get<Text>(); t && t->enabled() && t->raycast_target) return true;
  return false;
}

const UiNode* ui_hit(const std::vector<UiNode>& nodes, Vec2 p) {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (!ui_contains(it->rect, p) || !ui_contains(it->clip, p)) continue;
    // A node that takes no pointer is passed over, so the one beneath can be hit. The result
    // points into `nodes` and lasts only as long as that vector is unchanged.
    if (ui_raycast_target(*it->object)) return &*it;
  }
  return nullptr;
}

}  // namespace tl
