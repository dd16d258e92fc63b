#pragma once
// The gun shop's range card, beside the stat bars: the rifle on show's drop and time of
// flight every 50 m, measured for all rifles as the shop opens.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "shooting/RangeCard.h"

class ShopRangeCard : public tl::Behaviour {
  TL_COMPONENT(ShopRangeCard, tl::Behaviour)
 public:
  std::vector<shot::RangeCard> cards;  // index = rifle number
  std::vector<tl::Ref<tl::Text>> Drops, Times;  // one per card distance
  int shown = -1;                      // the rifle the texts describe

  void on_frame() override;
  void show(int rifle);
};

// Builds the card under `parent` and measures every rifle's card.
ShopRangeCard& build_shop_range_card(tl::Scene& s, tl::Object& parent);
