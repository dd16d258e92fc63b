/*
 * Compares positions between late frames and turns the object toward its horizontal movement at a
 * limited rate.
 */
#include "platform/ai/FaceTravel.h"

#include <cmath>

namespace tl {

TL_DESCRIBE(FaceTravel) { t.field("turn_speed", &FaceTravel::turn_speed).field("min_speed", &FaceTravel::min_speed); }

void FaceTravel::on_first_frame() { last_ = object().position(); }

void FaceTravel::on_late_frame() {
  const float dt = engine().time().delta_time;
  const Vec3 p = object().position();
  Vec3 d = p - last_;
  last_ = p;
  d.y = 0;
  // The limit scales with frame time: 0.05 at dt 0.02 means 0.001 units. last_ is already updated,
  // so slow steps do not add up.
  if (dt <= 0 || d.length() < min_speed * dt) return;
  const float yaw = std::atan2(d.x, d.z) * kRad2Deg;
  const Vec3 e = object().euler_angles();
  object().set_rotation(Quat::euler(e.x, move_towardsf(e.y, e.y + delta_angle(e.y, yaw), turn_speed * dt), e.z));
}

}  // namespace tl
