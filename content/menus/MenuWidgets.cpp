/*
 * Behaviours that, on every late frame, copy state held elsewhere into the widgets that show it: a
 * slider's value, a clip's offset, the chosen environment, the rifle on show, the screen's shape.
 * They keep almost nothing themselves and recompute from the source each time, so no change
 * notification is needed, but a value set by hand on a driven property is overwritten on the next
 * late frame. Missing components or references make them skip the work. Dismiss is the exception,
 * acting only when its operation is called.
 */
#include "content/menus/MenuWidgets.h"
#include <algorithm>

namespace menus_ui {

TL_DESCRIBE(SliderFill) {}
TL_DESCRIBE(AnimatedOffset) {}
// Registers the method under the string that a button passes as its operation; renaming one means
// renaming the other.
TL_DESCRIBE(Dismiss) { t.op("Close", &Dismiss::Close); }

void SliderFill::on_late_frame() {
  auto* sl = get<tl::Slider>();
  tl::Object* f = object().find_child("Fill");
  if (!sl || !f) return;
  if (auto* img = f->get<tl::Image>()) img->set_fill_amount(sl->normalized_value());
}

// The resting position is taken once, here, so the rectangle must already exist and be placed.
// Without one, have_rest_ stays false and the widget is never moved.
void AnimatedOffset::on_created() {
  if (auto* rt = get<tl::RectTransform>()) {
    rest_ = rt->anchored_position;
    have_rest_ = true;
  }
}

void AnimatedOffset::on_late_frame() {
  auto* rt = get<tl::RectTransform>();
  if (!rt || !have_rest_) return;
  // Computed from the stored rest, not from the current position, so offsets do not pile up. With
  // a rest y of 100, LevelsIn starts the widget at 10 and ends it at 100.
  rt->anchored_position = {rest_.x + object().local_position.x, rest_.y + object().local_position.y};
}

}  // namespace menus_ui

#include "services/Game_Handler.h"

namespace menus_ui {

TL_DESCRIBE(EnvironmentMarks) {}

void EnvironmentMarks::on_late_frame() {
  const bool snow = Game_Handler::Snow;
  if (snow_mark) snow_mark->set_active(snow);
  if (forest_mark) forest_mark->set_active(!snow);
  if (backdrop) {
    backdrop->sprite = snow ? "snow_dusk" : "forest_dusk";
    backdrop->color = snow ? tl::Color{0.55f, 0.58f, 0.66f, 1} : tl::Color{0.45f, 0.5f, 0.45f, 1};
  }
  const tl::Color ice{0.3f, 0.42f, 0.52f, 1}, bark{0.42f, 0.27f, 0.13f, 1};
  for (auto& t : tiles)
    if (t) t->color = snow ? ice : bark;
}

TL_DESCRIBE(ModelThumbnails) {}

void ModelThumbnails::on_late_frame() {
  const tl::ScreenState& sc = engine().screen;
  // At least 1, so the divisions below are defined even when the screen reports no size.
  const float w = static_cast<float>(std::max(sc.width, 1)), h = static_cast<float>(std::max(sc.height, 1));
  for (Picture& p : pictures) {
    if (!p.camera) continue;
    bool shown = p.frame && p.frame->active_in_hierarchy();
    // A camera whose widget is hidden or gone is switched off, so it does not go on drawing over
    // the old rectangle.
    p.camera->set_enabled(shown);
    if (!shown) continue;
    tl::UiRect r = tl::layout_rect(*p.frame, w, h);
    p.camera->viewport_x = r.x / w;
    p.camera->viewport_w = r.w / w;
    p.camera->viewport_h = r.h / h;
    // The layout measures y down from the top, the viewport up from the bottom. On a screen 720
    // high, a frame at y 100 and 200 high gets 1 - 300/720, about 0.58.
    p.camera->viewport_y = 1 - (r.y + r.h) / h;
  }
}

TL_DESCRIBE(ScrollHint) {}

void ScrollHint::on_late_frame() {
  auto* sr = get<tl::ScrollRect>();
  tl::Object* content = sr ? sr->content.get() : nullptr;
  auto* crt = content ? content->get<tl::RectTransform>() : nullptr;
  if (!crt) return;
  const tl::ScreenState& sc = engine().screen;
  float scale = 1;
  tl::UiRect view = tl::layout_rect(object(), static_cast<float>(sc.width), static_cast<float>(sc.height), &scale);
  tl::UiRect row = tl::layout_rect(*content, static_cast<float>(sc.width), static_cast<float>(sc.height));
  // One unit of slack keeps rounding from showing a chevron at the very end. With a view at 100,
  // 800 wide, and a row at 100, 1200 wide, the left one is hidden and the right one shows, as 1300
  // exceeds 901.
  if (left) left->set_active(row.x < view.x - 1);
  if (right) right->set_active(row.x + row.w > view.x + view.w + 1);
}

}  // namespace menus_ui

#include "content/shooting/RifleTable.h"
#include "menus/Guns_Selection.h"

namespace menus_ui {

TL_DESCRIBE(RifleNameLabel) {}

void RifleNameLabel::on_late_frame() {
  auto shop = Guns_Selection::instance;
  auto* label = get<tl::Text>();
  if (!shop || !label) return;
  const int i = shop->g_no;
  // An index outside the table leaves the previous name standing.
  if (i >= 0 && i < tl::rifle_count()) label->text = std::string(tl::rifle_stats(i).name);
}

}  // namespace menus_ui

#include <cmath>

#include "platform/core/Render.h"

namespace menus_ui {

TL_DESCRIBE(ShowcaseFraming) { t.field("wide_fov", &ShowcaseFraming::wide_fov); }

void ShowcaseFraming::on_late_frame() {
  auto* cam = get<tl::Camera>();
  const tl::ScreenState& sc = engine().screen;
  if (!cam || sc.height <= 0) return;
  const float aspect = static_cast<float>(sc.width) / static_cast<float>(sc.height);
  const float wide = 16.0f / 9.0f;
  if (aspect >= wide) {
    cam->field_of_view = wide_fov;
    return;
  }
  // The same horizontal angle as at 16:9.
  float half_h = std::atan(std::tan(wide_fov * 0.5f * tl::kDeg2Rad) * wide);
  // Turns the horizontal half angle back into a vertical field of view for this aspect. With
  // wide_fov 35, a 4:3 screen gets about 45.6 degrees; at exactly 16:9 the formula gives wide_fov
  // again, so the view does not jump at the threshold.
  cam->field_of_view = 2 * std::atan(std::tan(half_h) / aspect) * tl::kRad2Deg;
}

}  // namespace menus_ui
