#pragma once
// Hides its ad icon whenever it is enabled.
#include "platform/core/Engine.h"

class AdIcon_off : public tl::Behaviour {
  TL_COMPONENT(AdIcon_off, tl::Behaviour)
 public:
  tl::Ref<tl::Object> AdIcon;
  void on_enabled() override;
};
