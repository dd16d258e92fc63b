/*
 * Packs the active children from the left edge; hidden ones and those without a RectTransform take
 * no space.
 */
#include "menus/HorizontalLayout.h"

namespace tl {

TL_DESCRIBE(HorizontalLayout) {
  t.field("padding_left", &HorizontalLayout::padding_left).field("spacing", &HorizontalLayout::spacing);
}

void HorizontalLayout::arrange() {
  float x = padding_left;
  for (auto& ch : object().children()) {
    if (!ch->active_self()) continue;
    auto* rt = ch->get<RectTransform>();
    if (!rt) continue;
    rt->anchor_min = rt->anchor_max = {0, 0.5f};
    // Adding width times pivot keeps x the left edge: width 100, pivot 0.5 gives x + 50.
    rt->anchored_position.x = x + rt->size_delta.x * rt->pivot.x;
    x += rt->size_delta.x + spacing;
  }
}

}  // namespace tl
