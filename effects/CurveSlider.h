#pragma once
// The scope's curved zoom gauge: the bar fills and the knob travels half a circle.
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

class CurveSlider : public tl::Behaviour {
  TL_COMPONENT(CurveSlider, tl::Behaviour)
 public:
  tl::Ref<tl::Image> _Bar;
  tl::Ref<tl::RectTransform> button;
  float _ScopeValue = 0;  // 0..100

  void on_frame() override;
};
