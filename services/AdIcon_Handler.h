#pragma once
// Shows its ad icon while enabled.
#include "platform/core/Engine.h"

class AdIcon_Handler : public tl::Behaviour {
  TL_COMPONENT(AdIcon_Handler, tl::Behaviour)
 public:
  tl::Ref<tl::Object> AdIcon;
  void on_enabled() override;
  void on_disabled() override;
};
