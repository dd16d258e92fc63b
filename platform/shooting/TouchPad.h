#pragma once
// An on-screen pad: a finger that lands inside the widget's rectangle drives two virtual
// axes until it lifts. A look pad turns finger motion into "Mouse X"/"Mouse Y"; a stick
// turns the finger's offset from where it landed into "Horizontal"/"Vertical".
// Touch positions are screen pixels with y growing downwards, like the widget layout.
#include <string>

#include "platform/core/Engine.h"

namespace tl {

class TouchPad : public Behaviour {
  TL_COMPONENT(TouchPad, Behaviour)
 public:
  enum class Kind { Look, Stick };
  Kind kind = Kind::Look;
  std::string axis_x = "Mouse X";
  std::string axis_y = "Mouse Y";
  float sensitivity = 0.05f;  // look: axis units per screen pixel of motion
  float radius = 80;          // stick: screen pixels for full deflection

  bool held() const { return finger_ >= 0; }
  void on_frame() override;
  void on_disabled() override;

 private:
  void release();
  int finger_ = -1;
  Vec2 origin_;
};

}  // namespace tl
