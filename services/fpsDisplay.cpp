/*
 * Draws a smoothed frame time through a canvas and label built once in on_created. on_frame
 * updates the average and reads the key; on_late_frame then matches the canvas to the shown flag
 * and writes the text. Toggle flips the flag alone, so a change made elsewhere takes effect the
 * same way.
 */
#include "services/fpsDisplay.h"

#include <cstdio>

TL_DESCRIBE(fpsDisplay) {
  t.field("deltaTime", &fpsDisplay::deltaTime)
      .static_field("shown", &fpsDisplay::shown)
      .field("toggle_key", &fpsDisplay::toggle_key)
      .op("Toggle", &fpsDisplay::Toggle);
}

void fpsDisplay::on_created() {
  // Its own root canvas, so the overlay lays out in screen pixels wherever this sits.
  tl::Object& root = scene().create("FpsOverlay");
  auto& canvas = root.add<tl::Canvas>();
  canvas.sort_order = 1000;
  tl::Object& label = scene().create("FrameTime", &root);
  label.add<tl::RectTransform>();
  auto& text = label.add<tl::Text>();
  text.color = tl::Color::white();
  text.alignment = tl::TextAnchor::UpperLeft;
  text.raycast_target = false;
  label_ = &label;
  root.set_active(shown);
}

void fpsDisplay::on_frame() {
  // Closes a tenth of the gap per frame. Starting from 0, the average reaches about 65% of a
  // steady frame time after ten frames, so early readings show too high a rate.
  deltaTime += (engine().time().delta_time - deltaTime) * 0.1f;
  if (!toggle_key.empty() && engine().input().key_down(toggle_key)) Toggle();
}

void fpsDisplay::Toggle() { shown = !shown; }

std::string fpsDisplay::overlay_text() const {
  // Avoids dividing by zero before the first frame time has been added.
  const float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", deltaTime * 1000.0f, fps);
  return buf;
}

void fpsDisplay::on_late_frame() {
  tl::Object* label = label_.get();
  if (!label) return;
  tl::Object* root = label->parent();
  if (root->active_self() != shown) root->set_active(shown);
  if (!shown) return;
  const int w = engine().screen.width, h = engine().screen.height;
  // One reference pixel per screen pixel, so the sizes below are screen pixels.
  root->get<tl::Canvas>()->reference_resolution = {static_cast<float>(w), static_cast<float>(h)};
  auto* rt = label->get<tl::RectTransform>();
  rt->place({0, 1}, {0, 0}, {static_cast<float>(w), static_cast<float>(h * 2 / 100)}, {0, 1});
  auto* text = label->get<tl::Text>();
  text->font_size = h * 2 / 20;
  text->text = overlay_text();
}
