#pragma once
// The scope's holdover marks and its small range card. While the scope is up, a tick
// sits under the crosshair for each distance of the chambered load's range card, as far
// down as the bullet drops there at the scope's present field of view: put the tick for
// the animal's distance on the heart and the bullet lands on it.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "shooting/RangeCard.h"

class HoldoverMarks : public tl::Behaviour {
  TL_COMPONENT(HoldoverMarks, tl::Behaviour)
 public:
  tl::Ref<tl::Object> Marks;               // shown with the scope
  std::vector<tl::Ref<tl::Object>> Ticks;  // one per card distance, in order
  tl::Ref<tl::Object> Card;                // the small card
  tl::Ref<tl::Text> CardTitle;
  std::vector<tl::Ref<tl::Text>> CardRows; // one per card distance
  shot::RangeCard falling, flat;           // the rifle's two kinds of load

  // Reference pixels below the crosshair for a drop at a distance, with the sight's
  // vertical field of view and the canvas's reference height on screen.
  static float offset(float drop, float distance, float fov_deg, float canvas_height);

  void on_frame() override;
  // The card of the load in the rifle's chamber now.
  const shot::RangeCard& chambered() const;

 private:
  void fill_card(const shot::RangeCard& c);
  const shot::RangeCard* filled_ = nullptr;
};
