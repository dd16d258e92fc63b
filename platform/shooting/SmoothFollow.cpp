/*
 * Each late frame moves the object part of the way to its spot, then aims it from the new
 * position.
 */
#include "platform/shooting/SmoothFollow.h"

namespace tl {

Object* SmoothFollow::followed() const { return target ? target.get() : object().parent(); }

void SmoothFollow::on_late_frame() {
  Object* t = followed();
  if (!t) return;
  float dt = engine().time().delta_time;
  Vec3 fwd = t->forward();
  Vec3 wanted = t->position() - fwd * distance + Vec3::up() * height + t->right() * side;
  // The step is a share of the remaining gap: damping 6 over a 0.05 s frame covers 0.3 of it.
  object().set_position(lerp(object().position(), wanted, damping * dt));
  Vec3 to = t->position() - object().position();
  // Almost on top of the target there is no usable direction, so the rotation is kept.
  if (to.sqr_length() > 1e-8f)
    object().set_rotation(Quat::slerp(object().rotation(), Quat::look_rotation(to), rotation_damping * dt));
}

TL_DESCRIBE(SmoothFollow) {
  t.field("target", &SmoothFollow::target)
      .field("distance", &SmoothFollow::distance)
      .field("height", &SmoothFollow::height)
      .field("damping", &SmoothFollow::damping);
}

}  // namespace tl
