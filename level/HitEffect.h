#pragma once
// Scene-author data: an effect object and how long it lives. Nothing reads it in play.
#include "platform/core/Engine.h"

class HitEffect : public tl::Component {
  TL_COMPONENT(HitEffect, tl::Component)
 public:
  tl::Ref<tl::Object> Effect;
  float DestroyAfter = 5;
  // What the editor does on every edit: no negative lifetimes.
  void OnValidate();
};
