/*
 * Writes player data from the store into two header copies, main and loading, skipping unset
 * widgets. Coins have their own method, so they can be refreshed without refilling the rest.
 */
#include "menus/MenuHeader.h"

namespace menus {

void MenuHeader::fill(tl::Store* store) {
  if (!store) {
    HeaderLevelIndex = 0;
    return;
  }
  const tl::player_state::HeaderInfo h = tl::player_state::level_header(*store);
  const int face = tl::player_state::face_index(*store, static_cast<int>(TotalSprites.size()));
  for (const HeaderCopy* c : {&main, &loading}) {
    // The level index counts from zero, so index 0 sets the slider to 1.
    if (c->level_slider) c->level_slider->set_value(static_cast<float>(h.level_index + 1));
    if (c->level_no) c->level_no->text = h.number_text;
    if (c->total_level_no) c->total_level_no->text = h.progress_text;
    if (c->user_name) c->user_name->text = tl::player_state::name_label(*store, c->user_name->text);
    // A negative face index leaves the current sprite in place.
    if (c->player_face && face >= 0) c->player_face->sprite = TotalSprites[static_cast<size_t>(face)];
  }
  HeaderLevelIndex = h.unlocked;
}

void MenuHeader::show_coins(const tl::Store* store) const {
  // Without a store this reads "0$".
  const std::string text = std::to_string(store ? store->get_int(tl::player_state::kCoins) : 0) + "$";
  for (const HeaderCopy* c : {&main, &loading})
    if (c->score) c->score->text = text;
}

}  // namespace menus
