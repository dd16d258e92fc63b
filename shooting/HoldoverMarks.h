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
  tl::Ref<tl::Object> Lens;                // the overlay's lens: the card keeps inside it
  shot::RangeCard falling, flat;           // the rifle's two kinds of load

  // The card as laid out for a lens of kCardLensRadius reference pixels; smaller lenses
  // (narrow screens) shrink it toward the centre so it stays on the glass.
  static constexpr float kCardLensRadius = 356;
  static constexpr tl::Vec2 kCardAt{-135, -160}, kCardSize{216, 150};
  static constexpr float kCardFont = 15, kCardRowStep = 19, kCardFirstRow = -36, kCardTitleY = -13;

  // Reference pixels below the crosshair for a drop at a distance, with the sight's
  // vertical field of view and the canvas's reference height on screen.
  static float offset(float drop, float distance, float fov_deg, float canvas_height);

  void on_frame() override;
  // The card of the load in the rifle's chamber now.
  const shot::RangeCard& chambered() const;

 private:
  void fill_card(const shot::RangeCard& c);
  void fit_card();
  float fitted_radius_ = 0;
  const shot::RangeCard* filled_ = nullptr;
};
