#pragma once
// Pause for a desktop or a phone: the back key (Escape) pauses the hunt and, on the pause
// panel, resumes it; leaving the window pauses it too, so the clock does not run while the
// player is elsewhere. The pause panel also opens the player's settings.
#include "platform/core/Engine.h"

class PauseOnBack : public tl::Behaviour {
  TL_COMPONENT(PauseOnBack, tl::Behaviour)
 public:
  tl::Ref<tl::Object> settings_panel;  // the player's settings popup, which takes the back key while open

  void on_frame() override;
  // The window lost the focus.
  void FocusLost();
  // The hunt is on: started, not paused, not over.
  static bool playing();
};

// The pause panel's SETTINGS button and the popup it opens; the back key's watcher sits on
// the HUD's `canvas`.
void add_pause_settings(tl::Scene& s, tl::Object& canvas, tl::Object& paused_panel);
