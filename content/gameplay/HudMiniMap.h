#pragma once
// The HUD's map: the hunter at the centre with the view ahead pointing up, and the living
// animals around within its range, targets brighter than the rest.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class HudMiniMap : public tl::Behaviour {
  TL_COMPONENT(HudMiniMap, tl::Behaviour)
 public:
  float range = 220;                   // metres from the centre to the map's edge
  tl::Color target_color{1, 0.78f, 0.2f, 1};
  tl::Color other_color{0.85f, 0.85f, 0.85f, 0.9f};

  void on_late_frame() override;

  // Where an animal at `at` shows for a hunter at `eye` looking along `yaw` degrees: map
  // units from the centre (x right, y up, 1 at the map's edge); false beyond the edge.
  static bool place(tl::Vec3 eye, float yaw, tl::Vec3 at, float range, tl::Vec2& out);

 private:
  tl::Image& dot(size_t i);
  std::vector<tl::Ref<tl::Object>> dots_;
  std::vector<tl::Ref<tl::Object>> animals_;
  int rescan_ = 0;
};
