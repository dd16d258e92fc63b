#pragma once
// Picks terrain and water detail from the device's memory size once the scene starts.
#include <vector>

#include "platform/core/Engine.h"

class QualityChecker : public tl::Behaviour {
  TL_COMPONENT(QualityChecker, tl::Behaviour)
 public:
  float RamCheck = 0;
  std::vector<tl::Ref<tl::MeshRenderer>> TerrainMesh;
  tl::MaterialPtr HighQuality, LowQuality;
  tl::Ref<tl::Object> WaterLowpoly, WaterHighpoly;

  void on_first_frame() override;
};
