#pragma once
// Development overlay of the smoothed frame time, "16.7 ms (60 fps)" at the top left.
// The overlay is a text widget on the component's own canvas, so the window draws it
// like any other widget. It starts hidden (players never see it); the key in
// `toggle_key` or `shown` (a launch option, say) brings it up.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "state/GameState.h"

class fpsDisplay : public tl::Behaviour {
  TL_COMPONENT(fpsDisplay, tl::Behaviour)
 public:
  float deltaTime = 0;

  // Whether the overlay shows; shared so a toggle survives scene changes.
  static inline bool& shown = game_run.fps_shown;
  std::string toggle_key = "f3";

  // What the overlay reads this frame.
  std::string overlay_text() const;
  void Toggle();

  void on_created() override;
  void on_frame() override;
  void on_late_frame() override;

 private:
  tl::Ref<tl::Object> label_;
};
