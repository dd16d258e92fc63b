#include "shooting/ThermalCamView.h"

void ThermalCamView::on_frame() {
  auto* cam = get<tl::Camera>();
  if (cam && NormalCam) cam->field_of_view = NormalCam->field_of_view;
}

// After the rifle has zoomed the sight this frame.
TL_DESCRIBE(ThermalCamView) { t.order(100).field("NormalCam", &ThermalCamView::NormalCam); }
