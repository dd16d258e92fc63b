#pragma once
// The player header the three menu screens show twice (level reached, name, avatar,
// coins). The rules themselves live in platform/store/PlayerState.h.
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/Ui.h"
#include "platform/store/PlayerState.h"

namespace menus {

struct HeaderCopy {
  tl::Ref<tl::Text> level_no;
  tl::Ref<tl::Text> total_level_no;
  tl::Ref<tl::Text> user_name;
  tl::Ref<tl::Slider> level_slider;
  tl::Ref<tl::Image> player_face;
};

// Loads the level header (writing "Unlocked" = 0 on a first visit) and fills every copy.
// Returns the stored "Unlocked", which the screens keep as their header level index.
int fill_header(tl::Store* store, std::initializer_list<HeaderCopy> copies, const std::vector<std::string>& sprites);

// "1200$" in each label.
void show_coins(const tl::Store* store, std::initializer_list<tl::Ref<tl::Text>> labels);

}  // namespace menus
