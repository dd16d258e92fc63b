#pragma once
// Hands over to build position 1 five seconds after the splash starts.
#include "platform/core/Engine.h"

class Ads_Loading : public tl::Behaviour {
  TL_COMPONENT(Ads_Loading, tl::Behaviour)
 public:
  void on_first_frame() override;

 private:
  tl::Sequence HandOver();
};
