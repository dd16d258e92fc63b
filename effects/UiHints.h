#pragma once
// Interface animations of the hunt: the crosshair's ticks breathe while it rests on an
// animal, and the thermal button and gauge nod at the player until thermal vision has
// been used once. Each runs on an Animator the game switches; a widget whose animator is
// switched off goes back to where it rests.
#include <vector>

#include "platform/core/Animation.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/Ui.h"

// Shows what a widget's Animator does to its parts: the interface is laid out by anchored
// positions, so each part's animated local offset (reference pixels) is carried onto its
// anchored position; with the Animator off the parts go back to rest.
class UiAnimatorRest : public tl::Behaviour {
  TL_COMPONENT(UiAnimatorRest, tl::Behaviour)
 public:
  void on_first_frame() override;
  void on_late_frame() override;

 private:
  struct Rest {
    tl::Ref<tl::Object> part;
    tl::Vec3 position;
    tl::Quat rotation;
    tl::Vec2 anchored;
  };
  std::vector<Rest> rest_;
  bool resting_ = true;
};

// Starts the thermal hint on its widget's Animator until the player has pressed the
// thermal button once ever (the stored "Pressed").
class ThermalHintStart : public tl::Behaviour {
  TL_COMPONENT(ThermalHintStart, tl::Behaviour)
 public:
  void on_first_frame() override;
};

// Four ticks around the crosshair that move out and back while its Animator runs; the
// Animator is added, off, for the aim ray to switch.
tl::Animator& add_crosshair_pulse(tl::Scene& scene, tl::Image& crosshair);

// The nodding hint on the thermal button and its gauge (each given an Animator if it has
// none; the button's starts by itself while thermal vision is still unused).
void add_thermal_hints(tl::Scene& scene, tl::Object& button, tl::Object& gauge);
