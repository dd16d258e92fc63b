#pragma once
// Pieces every menu scene shares: the player header, the loading screen and the small
// yes/no popups.
#include <string>
#include <vector>

#include "content/menus/MenuUi.h"
#include "menus/MenuHeader.h"

namespace menus_ui {

struct HeaderRefs {
  menus::HeaderCopy copy;              // what the screen's controller fills
  tl::Ref<tl::Button> profile_button;  // the avatar, which opens the profile popup
};
// The header strip: avatar, name, level number, progress slider with "n/<levels>", coins.
HeaderRefs build_header(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 anchor, tl::Vec2 pos);

struct LoadingRefs {
  tl::Ref<tl::Object> panel, bar;
  tl::Ref<tl::Text> text;
  tl::Object* content = nullptr;  // where a scene may add more (the second header)
};
// Hidden until a controller leaves its scene; an empty bar.
LoadingRefs build_loading_panel(tl::Scene& s, tl::Object& canvas, const std::string& tip);

struct PopupRefs {
  tl::Ref<tl::Object> panel;
  tl::Object* box = nullptr;
};
// A dimmed full-screen popup with a message and two buttons, hidden at start.
PopupRefs build_yes_no(tl::Scene& s, tl::Object& canvas, const std::string& name, const std::string& message,
                       tl::Component& target, const std::string& yes_op, const std::string& no_op);

// Avatar faces, shared by the headers and the profile screen (index = stored "Face").
const std::vector<std::string>& avatar_sprites();
const std::vector<tl::Color>& avatar_colors();

// Clips the menus share.
tl::AudioClipPtr click_clip();

}  // namespace menus_ui
