#pragma once
// Carries the player's rifles: at its first frame it collects the rifles among its
// children, hands each the sight camera, and switches to the first. It forwards the
// touch controls to the current rifle and the hold-breath control to the look controller.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/shooting/RifleSlot.h"

namespace tl {

class RifleHolder : public Behaviour {
  TL_COMPONENT(RifleHolder, Behaviour)
 public:
  Ref<Camera> sight_camera;
  Ref<Slider> zoom_slider;
  int current = 0;
  float breath_hold_target = 0;  // sway factor while the breath is held

  int rifle_count() const { return static_cast<int>(rifles_.size()); }
  RifleSlot* rifle(int i) const;
  RifleSlot* current_rifle() const { return rifle(current); }
  // Switches only while the sight camera is enabled (not during the bullet camera).
  void switch_to(int index);
  void collect();

  // Touch controls.
  void Fire();
  void Zoom();
  void ZoomToggle();
  void ZoomIn();
  void ZoomOut();
  void ZoomStep(int plus);
  void OffsetAdjust(Vec2 adjust);
  void Reload();
  void HoldBreath(bool hold);
  void NextRifle();
  void ZoomSliderChanged();

  void on_first_frame() override;

 private:
  std::vector<Ref<Component>> rifles_;
};

}  // namespace tl
