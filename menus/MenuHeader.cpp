#include "menus/MenuHeader.h"

namespace menus {

int fill_header(tl::Store* store, std::initializer_list<HeaderCopy> copies, const std::vector<std::string>& sprites) {
  if (!store) return 0;
  const tl::player_state::HeaderInfo h = tl::player_state::level_header(*store);
  const int face = tl::player_state::face_index(*store, static_cast<int>(sprites.size()));
  for (const HeaderCopy& c : copies) {
    if (c.level_slider) c.level_slider->set_value(static_cast<float>(h.level_index + 1));
    if (c.level_no) c.level_no->text = h.number_text;
    if (c.total_level_no) c.total_level_no->text = h.progress_text;
    if (c.user_name) c.user_name->text = tl::player_state::name_label(*store, c.user_name->text);
    if (c.player_face && face >= 0) c.player_face->sprite = sprites[static_cast<size_t>(face)];
  }
  return h.unlocked;
}

void show_coins(const tl::Store* store, std::initializer_list<tl::Ref<tl::Text>> labels) {
  const std::string text = std::to_string(store ? store->get_int(tl::player_state::kCoins) : 0) + "$";
  for (const auto& l : labels)
    if (l) l->text = text;
}

}  // namespace menus
