#pragma once
// What the main menu and the gun shop do as they open: swap the banners for an
// interstitial and, when the network is up, report the menu visit.
#include "platform/core/Engine.h"

namespace menus {
void arrive_at_menu(tl::Engine& e);
}  // namespace menus
