#pragma once
// Plays a background clip once when the scene asks for it (a control or an animation event).
#include "platform/core/Audio.h"
#include "platform/core/Engine.h"

class PlayBGSound : public tl::Behaviour {
  TL_COMPONENT(PlayBGSound, tl::Behaviour)
 public:
  tl::AudioClipPtr BGSound;

  void ActiveBGSound();
};
