#pragma once
// The aim ray: every frame it tells what the crosshair rests on, colours the crosshair,
// labels the zone, shows the distance, highlights the target and raises or lowers the
// follow flag.
#include "platform/core/Ui.h"
#include "platform/shooting/ActionPreset.h"

class camRAy : public tl::ActionPreset {
  TL_COMPONENT(camRAy, tl::ActionPreset)
 public:
  int ramCheck = 0;
  tl::Ref<tl::Object> CurrentAnimal;
  tl::Ref<tl::Image> simpleAim;
  tl::Ref<tl::Text> showDistance;
  tl::Ref<tl::Text> BodyDetectiontext;

  // Every layer but 2, 4, 26, 27 and 29.
  static constexpr int ignoreWalkThru = -738197525;
  static constexpr tl::Color kWhite{1, 1, 1, 1};
  static constexpr tl::Color kGreen{0, 1, 0, 1};
  static constexpr tl::Color kYellow{1, 235.0f / 255, 4.0f / 255, 1};

  void on_first_frame() override;
  void on_frame() override;

 private:
  void set_outline(bool on);
  void set_crosshair_animator(bool on);
};
