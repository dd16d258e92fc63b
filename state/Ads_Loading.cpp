/*
 * Starts a coroutine on the first frame that waits, then loads the main menu.
 */
#include "state/Ads_Loading.h"

#include "platform/core/ContentRegistry.h"

TL_DESCRIBE(Ads_Loading) {}

void Ads_Loading::on_first_frame() { start_sequence(HandOver()); }

tl::Sequence Ads_Loading::HandOver() {
  co_await tl::wait_seconds(5);
  engine().load_scene(tl::build_position::kMainMenu);
}
