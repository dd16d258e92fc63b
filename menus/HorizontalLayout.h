#pragma once
// Lays the active children of a widget out in a row, left to right, while enabled.
// Disabled, it leaves the children where they are (animations may move them).
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

class HorizontalLayout : public Behaviour {
  TL_COMPONENT(HorizontalLayout, Behaviour)
 public:
  float padding_left = 0;
  float spacing = 0;

  // Places the children now; also runs after every frame's updates.
  void arrange();
  void on_late_frame() override { arrange(); }
};

}  // namespace tl
