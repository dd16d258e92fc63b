/*
 * Orbits its object around vehicleRoot by x each frame. A horizontal drag pulls x towards the
 * finger's movement, and with no single touch it eases back to a slow drift of 0.02 times
 * cameraRotateSpeed.
 */
#include "effects/CameraRotate.h"

#include "effects/MainCamera.h"

TL_DESCRIBE(CameraRotate) {
  t.field("vehicleRoot", &CameraRotate::vehicleRoot)
      .field("cameraRotateSpeed", &CameraRotate::cameraRotateSpeed)
      .field("x", &CameraRotate::x)
      .field("checkbutton", &CameraRotate::checkbutton);
}

void CameraRotate::on_frame() {
  const float dt = engine().time().delta_time;
  const tl::Input& in = engine().input();
  tl::Camera* cam = find_main_camera(engine());
  if (!cam) cam = get<tl::Camera>();

  // A single finger that is not moving enters neither branch below, so the orbit speed and field
  // of view hold as they are.
  const bool one_touch = in.touch_count() == 1;
  const bool drag = one_touch && in.touch(0).phase == tl::TouchPhase::Moved;
  if (drag) {
    const float steer = std::clamp(in.touch(0).delta_position.x, -2.0f, 2.0f) * cameraRotateSpeed;
    x = tl::lerpf(x, steer, 3 * dt);
    if (cam) {
      cam->field_of_view = std::clamp(cam->field_of_view, 40.0f, 60.0f);
      cam->field_of_view = checkbutton ? 40.0f : tl::lerpf(cam->field_of_view, 60.0f, dt);
    }
  } else if (!one_touch) {
    x = tl::lerpf(x, cameraRotateSpeed * 0.02f, 3 * dt);
    if (cam) cam->field_of_view = checkbutton ? 60.0f : tl::lerpf(cam->field_of_view, 60.0f, dt);
  }
  if (vehicleRoot) object().rotate_around(vehicleRoot->position(), tl::Vec3::up(), x);
}
