/*
 * Turns on the assigned camera's depth texture once, on the first frame.
 */
#include "effects/WaterShader.h"

TL_DESCRIBE(WaterShader) { t.field("SceneCam", &WaterShader::SceneCam); }

void WaterShader::on_first_frame() {
  if (SceneCam) SceneCam->depth_texture = true;
}
