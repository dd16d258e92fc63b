/*
 * Maps the zoom value to a bar fill and a matching knob angle.
 */
#include "effects/CurveSlider.h"

TL_DESCRIBE(CurveSlider) {
  t.field("_Bar", &CurveSlider::_Bar).field("button", &CurveSlider::button).field("_ScopeValue", &CurveSlider::_ScopeValue);
}

void CurveSlider::on_frame() {
  // A value of 50 gives 0.25: a quarter fill and -90 degrees.
  const float v = _ScopeValue / 100.0f * 180.0f / 360.0f;
  if (_Bar) _Bar->set_fill_amount(v);
  if (button) button->object().local_rotation = tl::Quat::euler(0, 0, -360.0f * v);
}
