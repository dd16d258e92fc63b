/*
 * Turns by a share of the remaining angle each late frame, so the motion eases out; speed 8 at
 * 0.02 s covers 16 percent.
 */
#include "shooting/TargetFocus.h"

#include <algorithm>

void TargetFocus::on_first_frame() { mTrans = object().ref(); }

void TargetFocus::on_late_frame() {
  if (!target || !mTrans) return;
  tl::Vec3 to = target->position() - mTrans->position();
  // Too short a direction gives no usable rotation.
  if (to.length() <= 0.001f) return;
  float f = std::clamp(speed * engine().time().delta_time, 0.0f, 1.0f);
  mTrans->set_rotation(tl::Quat::slerp(mTrans->rotation(), tl::Quat::look_rotation(to), f));
}

TL_DESCRIBE(TargetFocus) { t.field("target", &TargetFocus::target).field("speed", &TargetFocus::speed); }
