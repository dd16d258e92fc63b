#pragma once
// The player header the three menu screens show twice, on the screen and again on its
// loading panel (level reached, name, avatar, coins). The rules themselves live in
// platform/store/PlayerState.h.
#include <string>
#include <vector>

#include "platform/core/TypeInfo.h"
#include "platform/core/Ui.h"
#include "platform/store/PlayerState.h"

namespace menus {

// One copy of the header, as the scene wires it.
struct HeaderCopy {
  tl::Ref<tl::Text> level_no;
  tl::Ref<tl::Text> total_level_no;
  tl::Ref<tl::Text> user_name;
  tl::Ref<tl::Text> score;
  tl::Ref<tl::Slider> level_slider;
  tl::Ref<tl::Image> player_face;
};

struct MenuHeader {
  HeaderCopy main;     // LevelNoText, TotalLevelNoText ... on the screen
  HeaderCopy loading;  // LevelNoText1, TotalLevelNoText1 ... on the loading panel
  std::vector<std::string> TotalSprites;  // avatar faces, index = stored "Face"
  int HeaderLevelIndex = 0;               // the stored "Unlocked" at the last fill

  // Loads the level header (writing "Unlocked" = 0 on a first visit), fills both copies
  // and keeps the stored "Unlocked" in HeaderLevelIndex.
  void fill(tl::Store* store);
  // "1200$" in both copies.
  void show_coins(const tl::Store* store) const;

  // Lists the header's fields on the screen's class under the names scenes and scripts use.
  template <class C>
  static void describe(tl::TypeBuilder& t, MenuHeader C::*header) {
    auto copy_fields = [&](HeaderCopy MenuHeader::*which, const char* suffix) {
      add(t, header, which, &HeaderCopy::level_no, std::string("LevelNoText") + suffix);
      add(t, header, which, &HeaderCopy::total_level_no, std::string("TotalLevelNoText") + suffix);
      add(t, header, which, &HeaderCopy::user_name, std::string("UserNameText") + suffix);
      add(t, header, which, &HeaderCopy::score, std::string("ScoreText") + suffix);
      add(t, header, which, &HeaderCopy::level_slider, std::string("LevelSlider") + suffix);
      add(t, header, which, &HeaderCopy::player_face, std::string("PlayerFace") + suffix);
    };
    copy_fields(&MenuHeader::main, "");
    copy_fields(&MenuHeader::loading, "1");
    t.field_at<C>("TotalSprites", [header](C& c) -> auto& { return (c.*header).TotalSprites; });
    t.field_at<C>("HeaderLevelIndex", [header](C& c) -> auto& { return (c.*header).HeaderLevelIndex; });
  }

 private:
  template <class C, class F>
  static void add(tl::TypeBuilder& t, MenuHeader C::*header, HeaderCopy MenuHeader::*which, F HeaderCopy::*field,
                  const std::string& name) {
    t.field_at<C>(name.c_str(), [header, which, field](C& c) -> auto& { return ((c.*header).*which).*field; });
  }
};

}  // namespace menus
