#pragma once
// Scene elements of "Game_Play" that start things at the right moment.
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

// Sits in the level's group, which the claim button shows: places the player at the
// level's spawn point and creates the level's targets as play starts, and lists every
// target of the level for the win screen to hide.
class LevelGroupStart : public tl::Behaviour {
  TL_COMPONENT(LevelGroupStart, tl::Behaviour)
 public:
  tl::Ref<tl::Object> player;
  void on_first_frame() override;
};

// The loss screen's line saying why: the clock ran out or the player was killed.
class FailReasonLabel : public tl::Behaviour {
  TL_COMPONENT(FailReasonLabel, tl::Behaviour)
 public:
  void on_enabled() override;
  const char* reason_text() const;
};
