/*
 * Turns its object toward a camera on every frame, or once on the first frame when lookOnlyOnAwake
 * is set, falling back on the main camera if none was assigned.
 */
#include "effects/LookAtCamera.h"

#include "effects/MainCamera.h"

TL_DESCRIBE(LookAtCamera) {
  t.field("lookAtCamera", &LookAtCamera::lookAtCamera)
      .field("lookOnlyOnAwake", &LookAtCamera::lookOnlyOnAwake)
      .op("LookCam", &LookAtCamera::LookCam);
}

void LookAtCamera::on_first_frame() {
  if (!lookAtCamera) lookAtCamera = find_main_camera(engine());
  if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::on_frame() {
  if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() {
  if (lookAtCamera) object().look_at(lookAtCamera->object().position());
}
