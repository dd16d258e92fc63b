/*
 * Reads the memory size once on the first frame and dresses terrain and water to match. For
 * example, 3000 MB selects HighQuality with the high-poly water, and 1500 MB selects LowQuality
 * with the low-poly water.
 */
#include "services/QualityChecker.h"

#include "platform/device/Device.h"

TL_DESCRIBE(QualityChecker) {
  t.field("RamCheck", &QualityChecker::RamCheck)
      .field("TerrainMesh", &QualityChecker::TerrainMesh)
      .field("WaterLowpoly", &QualityChecker::WaterLowpoly)
      .field("WaterHighpoly", &QualityChecker::WaterHighpoly);
}

namespace {
// Switches the two water objects in opposite directions so that only one is active. Missing
// renderers and water objects are skipped.
void dress(QualityChecker& q, const tl::MaterialPtr& terrain, bool low_water) {
  for (auto& r : q.TerrainMesh)
    if (r) r->set_material(terrain);
  if (q.WaterLowpoly) q.WaterLowpoly->set_active(low_water);
  if (q.WaterHighpoly) q.WaterHighpoly->set_active(!low_water);
}
}  // namespace

void QualityChecker::on_first_frame() {
  if (!engine().device) {
    log("QualityChecker: no device to read the memory size from; keeping the scene's detail");
    return;
  }
  RamCheck = static_cast<float>(engine().device->memory_mb());
  // Exactly 2000 MB matches neither test and keeps the scene's own set-up.
  if (RamCheck > 2000) dress(*this, HighQuality, false);
  if (RamCheck < 2000) dress(*this, LowQuality, true);
}
