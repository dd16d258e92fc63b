/*
 * Control calls arrive here and go on to the rifle that `current` indexes, except the breath
 * control, which goes to a look controller found through the parents. The first frame fills the
 * rifle list, hands out the camera and then selects index 0. While the list is empty,
 * `current_rifle` is null and the forwarded calls do nothing.
 */
#include "platform/shooting/RifleHolder.h"

#include "platform/shooting/LookReceiver.h"

namespace tl {

// The list holds component references, so the cast recovers the rifle interface. Null covers both
// an index out of range and a reference that no longer yields a rifle, so callers must test the
// result.
RifleSlot* RifleHolder::rifle(int i) const {
  if (i < 0 || i >= rifle_count()) return nullptr;
  return dynamic_cast<RifleSlot*>(rifles_[static_cast<size_t>(i)].get());
}

void RifleHolder::collect() {
  rifles_.clear();
  // Only the rifles shown now: the scene shows the chosen one and hides the others.
  for (RifleSlot* r : object().get_all_in_children<RifleSlot>())
    if (auto* c = dynamic_cast<Component*>(r)) rifles_.push_back(Ref<Component>(c));
}

void RifleHolder::on_first_frame() {
  if (!sight_camera) {
    if (Object* p = object().parent()) sight_camera = p->get_in_children<Camera>();
  }
  collect();
  // Read once before the loop, so every rifle gets the same unscoped value; 60 stands in when no
  // camera was found.
  float fov = sight_camera ? sight_camera->field_of_view : 60;
  for (int i = 0; i < rifle_count(); ++i)
    if (RifleSlot* r = rifle(i)) r->take_sight(sight_camera.get(), fov);
  switch_to(0);
}

// An index without a rifle returns before anything changes, so `current` and the shown rifle stay
// as they were. With no sight camera at all the switch goes ahead.
void RifleHolder::switch_to(int index) {
  if (sight_camera && !sight_camera->enabled()) return;
  RifleSlot* chosen = rifle(index);
  if (!chosen) return;
  current = index;
  for (int i = 0; i < rifle_count(); ++i)
    if (RifleSlot* r = rifle(i)) r->set_rifle_active(false);
  chosen->set_rifle_active(true);
  // Slider positions are step indexes starting at 0: a rifle with 4 zoom steps gives a maximum of
  // 3.
  if (zoom_slider) zoom_slider->set_max_value(static_cast<float>(chosen->zoom_step_count() - 1));
}

void RifleHolder::Fire() {
  if (RifleSlot* r = current_rifle()) r->fire();
}
void RifleHolder::Zoom() {
  if (RifleSlot* r = current_rifle()) r->zoom();
}
void RifleHolder::ZoomToggle() {
  if (RifleSlot* r = current_rifle()) r->zoom_toggle();
}
void RifleHolder::ZoomIn() { ZoomStep(1); }
void RifleHolder::ZoomOut() { ZoomStep(-1); }
void RifleHolder::ZoomStep(int plus) {
  if (RifleSlot* r = current_rifle()) r->zoom_delta(plus);
}
void RifleHolder::OffsetAdjust(Vec2 adjust) {
  if (RifleSlot* r = current_rifle()) r->offset_adjust(adjust);
}
void RifleHolder::Reload() {
  if (RifleSlot* r = current_rifle()) r->reload();
}
void RifleHolder::HoldBreath(bool hold) {
  if (auto* look = object().get_in_parent<LookReceiver>()) look->hold_breath_input(hold ? breath_hold_target : 1.0f);
}
void RifleHolder::ZoomSliderChanged() {
  if (RifleSlot* r = current_rifle()) r->zoom_slider_changed();
}
void RifleHolder::NextRifle() {
  // The count check also keeps the modulo from dividing by zero. With 3 rifles, index 2 wraps to
  // 0.
  if (rifle_count() > 0) switch_to((current + 1) % rifle_count());
}

TL_DESCRIBE(RifleHolder) {
  t.field("current", &RifleHolder::current)
      .op("Fire", &RifleHolder::Fire)
      .op("Zoom", &RifleHolder::Zoom)
      .op("ZoomToggle", &RifleHolder::ZoomToggle)
      .op("ZoomIn", &RifleHolder::ZoomIn)
      .op("ZoomOut", &RifleHolder::ZoomOut)
      .op("ZoomStep", &RifleHolder::ZoomStep)
      .op("OffsetAdjust", &RifleHolder::OffsetAdjust)
      .op("Reload", &RifleHolder::Reload)
      .op("HoldBreath", &RifleHolder::HoldBreath)
      .op("NextRifle", &RifleHolder::NextRifle)
      .op("ZoomSliderChanged", &RifleHolder::ZoomSliderChanged);
}

}  // namespace tl
