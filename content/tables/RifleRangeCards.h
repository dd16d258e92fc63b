#pragma once
// Each rifle's range card, measured by firing its own bullet templates on the flat range.
// A rifle has loads that fall under gravity and loads that fly flat; the card the shop
// shows is for the falling load, the scope shows the card of the load in the chamber.
#include <vector>

#include "shooting/RangeCard.h"

// The rifle's first bullet template that falls (or, with `falling` false, flies flat).
shot::RangeLoad rifle_load(int rifle, bool falling = true);
shot::RangeCard rifle_range_card(int rifle, bool falling = true);
// Every rifle of the table, in order, fired on one range.
std::vector<shot::RangeCard> rifle_range_cards(bool falling = true);
// How many of the rifle's bullet templates fall.
int falling_loads(int rifle);
