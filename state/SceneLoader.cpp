/*
 * Formats the loading text and runs the coroutine that advances the bar while the scene loads.
 */
#include "state/SceneLoader.h"

#include <cmath>
#include <cstdio>

namespace tl {

std::string loading_percent_text(float fill) {
  char buf[64];
  // A fill of 0.256 prints 26%.
  std::snprintf(buf, sizeof buf, "<size=35>%.0f%%</size>", static_cast<double>(fill * 100.0f));
  return buf;
}

// The by-value arguments live in the coroutine's frame across suspensions; owner is only a
// reference and must still be alive when the sequence resumes.
Sequence run_scene_loader(Behaviour& owner, Ref<Object> bar, Ref<Text> text, std::string target, float step) {
  co_await next_frame();
  SceneLoadPtr op = owner.engine().load_scene_async(target);
  op->allow_scene_activation = false;
  for (;;) {
    if (op->done) co_return;
    Image* img = bar ? bar->get<Image>() : nullptr;
    float fill = 0;
    if (img) {
      // Single-precision accumulation, as the bar has always filled.
      img->set_fill_amount(img->fill_amount() + step);
      fill = img->fill_amount();
    }
    if (text) text->text = loading_percent_text(fill);
    if (op->progress >= 0.9f && fill == 1.0f) op->allow_scene_activation = true;
    co_await next_frame();
  }
}

}  // namespace tl
