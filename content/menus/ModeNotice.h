#pragma once
// The selection scene's notice that the other hunting modes stay locked: a panel of its
// own, typed by ModeTypingText (the message the scene's `modeindex` picks), apart from the
// panel the mode buttons type into.
#include "menus/MissionSelection.h"
#include "platform/core/Engine.h"

// Opens the notice over the modes once the player has finished every level, the moment the
// open mode has nothing more to give.
class ModeNoticeOpener : public tl::Behaviour {
  TL_COMPONENT(ModeNoticeOpener, tl::Behaviour)
 public:
  tl::Ref<tl::Object> notice;
  void on_first_frame() override;
};

// Builds the notice under `ui` (hidden) and the opener beside it; sets `ms.modeindex`.
void build_mode_notice(tl::Scene& s, tl::Object& ui, MissionSelection& ms);
