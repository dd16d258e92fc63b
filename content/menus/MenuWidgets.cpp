#include "content/menus/MenuWidgets.h"

namespace menus_ui {

TL_DESCRIBE(SliderFill) {}
TL_DESCRIBE(AnimatedOffset) {}
TL_DESCRIBE(Dismiss) { t.op("Close", &Dismiss::Close); }

void SliderFill::on_late_frame() {
  auto* sl = get<tl::Slider>();
  tl::Object* f = object().find_child("Fill");
  if (!sl || !f) return;
  if (auto* img = f->get<tl::Image>()) img->set_fill_amount(sl->normalized_value());
}

void AnimatedOffset::on_created() {
  if (auto* rt = get<tl::RectTransform>()) {
    rest_ = rt->anchored_position;
    have_rest_ = true;
  }
}

void AnimatedOffset::on_late_frame() {
  auto* rt = get<tl::RectTransform>();
  if (!rt || !have_rest_) return;
  rt->anchored_position = {rest_.x + object().local_position.x, rest_.y + object().local_position.y};
}

}  // namespace menus_ui

#include "services/Game_Handler.h"

namespace menus_ui {

TL_DESCRIBE(EnvironmentMarks) {}

void EnvironmentMarks::on_late_frame() {
  if (snow_mark) snow_mark->set_active(Game_Handler::Snow);
  if (forest_mark) forest_mark->set_active(!Game_Handler::Snow);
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
  if (i >= 0 && i < tl::rifle_count()) label->text = std::string(tl::rifle_stats(i).name);
}

}  // namespace menus_ui
