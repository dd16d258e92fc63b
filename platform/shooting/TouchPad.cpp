/*
 * The pad claims one finger that begins inside its rectangle and follows it by id, even outside
 * the rectangle, ignoring other touches meanwhile. Losing the finger or disabling the pad zeroes
 * both axes.
 */
#include "platform/shooting/TouchPad.h"

#include <algorithm>

#include "platform/core/Ui.h"

namespace tl {

void TouchPad::release() {
  // An idle pad returns without writing, so it does not overwrite axis values set elsewhere.
  if (finger_ < 0) return;
  finger_ = -1;
  engine().input().set_axis(axis_x, 0);
  engine().input().set_axis(axis_y, 0);
}

void TouchPad::on_disabled() { release(); }

void TouchPad::on_frame() {
  Input& in = engine().input();
  const ScreenState& sc = engine().screen;
  UiRect r = layout_rect(object(), static_cast<float>(sc.width), static_cast<float>(sc.height));
  const Touch* mine = nullptr;
  for (const Touch& t : in.touches) {
    if (finger_ < 0 && t.phase == TouchPhase::Began && r.contains(t.position)) {
      finger_ = t.finger_id;
      origin_ = t.position;
    }
    if (t.finger_id == finger_) mine = &t;
  }
  // A held finger absent from this frame's touches counts as lifted, which keeps an axis from
  // sticking.
  if (!mine) {
    release();
    return;
  }
  if (mine->phase == TouchPhase::Ended || mine->phase == TouchPhase::Canceled) {
    release();
    return;
  }
  if (kind == Kind::Look) {
    // Screen y grows downwards, the look axis upwards.
    in.set_axis(axis_x, mine->delta_position.x * sensitivity);
    in.set_axis(axis_y, -mine->delta_position.y * sensitivity);
  } else {
    Vec2 off = mine->position - origin_;
    float rr = radius > 0 ? radius : 1;
    in.set_axis(axis_x, std::clamp(off.x / rr, -1.0f, 1.0f));
    // With radius 80, a finger 40 right and 120 above its origin gives 0.5 and 1.
    in.set_axis(axis_y, std::clamp(-off.y / rr, -1.0f, 1.0f));
  }
}

TL_DESCRIBE(TouchPad) {
  t.order(-60).field("kind", &TouchPad::kind).field("sensitivity", &TouchPad::sensitivity).field("radius", &TouchPad::radius);
}

}  // namespace tl
