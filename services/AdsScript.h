#pragma once
// The ad calls as plain operations for wiring scene controls and animation events.
#include "platform/core/Engine.h"

class AdsScript : public tl::Behaviour {
  TL_COMPONENT(AdsScript, tl::Behaviour)
 public:
  void ShowSmallBanner();
  void HideSmallBanner();
  void ShowMediumBanner();
  void HideMediumBanner();
  void ShowInterstitial();
};
