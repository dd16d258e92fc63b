#pragma once
// Scrolls the main texture of the water tiles' materials with game time.
#include <vector>

#include "platform/core/Engine.h"

class WaterEffect : public tl::Behaviour {
  TL_COMPONENT(WaterEffect, tl::Behaviour)
 public:
  float scrollSpeed = 0.25f;
  std::vector<tl::Ref<tl::Renderer>> rend;  // four tiles

  void WaterMove();

  void on_first_frame() override;
};
