#pragma once
// The splash: a one-time consent notice, then a timed hand-over to build position 1.
#include "platform/core/Engine.h"

class LoadSplash : public tl::Behaviour {
  TL_COMPONENT(LoadSplash, tl::Behaviour)
 public:
  tl::Ref<tl::Object> consent;

  void MainMenu();
  void NextScene();
  void PrivacyPolicy();
  void on_first_frame() override;
};
