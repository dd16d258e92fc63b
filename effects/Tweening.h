#pragma once
// Slides a button in with an elastic ease when shown and parks it aside when hidden.
#include <vector>

#include "platform/core/Engine.h"

class Tweening : public tl::Behaviour {
  TL_COMPONENT(Tweening, tl::Behaviour)
 public:
  std::vector<tl::Ref<tl::Object>> Buttons;

  void on_enabled() override;
  void on_disabled() override;
};
