#pragma once
// What the rifle holder asks of each rifle it carries.
#include "platform/core/Render.h"

namespace tl {

class RifleSlot {
 public:
  virtual ~RifleSlot() = default;
  // The player's sight camera and its field of view without the scope.
  virtual void take_sight(Camera* camera, float field_of_view) = 0;
  virtual void set_rifle_active(bool active) = 0;
  virtual int zoom_step_count() const = 0;
  virtual void fire() = 0;
  virtual void zoom() = 0;
  virtual void zoom_toggle() = 0;
  virtual void zoom_delta(int plus) = 0;
  virtual void offset_adjust(Vec2 adjust) = 0;
  virtual void reload() = 0;
  // The zoom slider moved.
  virtual void zoom_slider_changed() = 0;
};

}  // namespace tl
