/*
 * Assembles the larger pieces of the menu scenes from the widget builders and returns handles to
 * the parts a controller has to change later. Text and bars start with placeholder values; the
 * scene copies the returned references into its controller, which takes over from there. The
 * loading panel and the popup start inactive, so something must activate them. The avatar lists
 * and the click clip are built on first use and shared by later callers.
 */
#include "content/menus/MenuParts.h"

#include "content/tables/LevelTable.h"
#include "platform/core/Audio.h"
#include "state/SceneLoader.h"

namespace menus_ui {

// Entry i belongs with entry i of avatar_colors. The profile screen loops over this list's size
// and indexes the colours with it, so a sprite added here without a colour would read past the end
// of the other list.
const std::vector<std::string>& avatar_sprites() {
  static const std::vector<std::string> v = {"avatar_hunter", "avatar_ranger", "avatar_tracker",
                                             "avatar_trapper", "avatar_scout", "avatar_warden"};
  return v;
}

const std::vector<tl::Color>& avatar_colors() {
  static const std::vector<tl::Color> v = {{0.55f, 0.36f, 0.2f, 1}, {0.3f, 0.45f, 0.25f, 1}, {0.6f, 0.5f, 0.3f, 1},
                                           {0.4f, 0.3f, 0.45f, 1},  {0.25f, 0.4f, 0.55f, 1}, {0.6f, 0.3f, 0.25f, 1}};
  return v;
}

// Created on the first call; later calls return the same clip instead of making another.
tl::AudioClipPtr click_clip() {
  static const tl::AudioClipPtr c = tl::make_clip("click", 0.08f);
  return c;
}

HeaderRefs build_header(tl::Scene& s, tl::Object& parent, const std::string& name, tl::Vec2 a, tl::Vec2 pos) {
  HeaderRefs r;
  tl::Object& strip = image(s, parent, name, a, pos, {560, 112}, palette::panel).object();
  // Made without a target, so a click does nothing until the scene binds one through
  // profile_button. The first avatar stands in until player_face is filled.
  tl::Button& face = button(s, strip, "PlayerFace", "", anchor::left, {56, 0}, {100, 100}, avatar_colors()[0]);
  face.object().get<tl::Image>()->sprite = avatar_sprites()[0];
  r.copy.player_face = tl::Ref<tl::Image>(face.object().get<tl::Image>());
  r.profile_button = tl::Ref<tl::Button>(&face);
  r.copy.user_name = text(s, strip, "UserNameText", "HUNTER", anchor::top_left, {240, -26}, {240, 32}, 24, palette::snow,
                     tl::TextAnchor::MiddleLeft);
  text(s, strip, "LevelLabel", "LEVEL", anchor::top_left, {150, -66}, {60, 26}, 18, palette::amber,
       tl::TextAnchor::MiddleLeft);
  r.copy.level_no = text(s, strip, "LevelNoText", "1", anchor::top_left, {200, -66}, {40, 26}, 22, palette::amber);
  // The range runs from 0 to the number of levels, so the slider's value is a level count and
  // needs no scaling. It is switched to non-interactable below because it only displays progress.
  tl::Slider& sl = slider(s, strip, "LevelSlider", anchor::top_left, {300, -66}, {130, 14}, 0, static_cast<float>(level_count()), palette::amber);
  sl.whole_numbers = true;
  sl.interactable = false;
  r.copy.level_slider = tl::Ref<tl::Slider>(&sl);
  r.copy.total_level_no = text(s, strip, "TotalLevelNoText", "1/" + std::to_string(level_count()), anchor::top_left, {405, -66}, {70, 26}, 18,
                          palette::snow);
  tl::Object& coins = image(s, strip, "Coins", anchor::right, {-60, 0}, {100, 44}, palette::wood).object();
  r.copy.score = text(s, coins, "ScoreText", "0$", anchor::centre, {0, 0}, {96, 40}, 22, palette::amber);
  return r;
}

LoadingRefs build_loading_panel(tl::Scene& s, tl::Object& canvas, const std::string& tip) {
  LoadingRefs r;
  // The evening forest behind the title and the tip, darkened so both read.
  tl::Object& panel = fill_image(s, canvas, "LoadingPanel", tl::Color{0.55f, 0.55f, 0.6f, 1}, "forest_dusk").object();
  image(s, panel, "TipBacking", anchor::centre, {0, 40}, {940, 56}, tl::Color{0, 0, 0, 0.6f}).raycast_target = false;
  // Only the panel itself is switched off. The children added below stay active in their own
  // right, so activating the panel brings up the whole screen at once.
  panel.set_active(false);
  r.panel = panel.ref();
  text(s, panel, "Title", "TIMBERLINE", anchor::centre, {0, 120}, {800, 90}, 64, palette::snow);
  text(s, panel, "Tip", tip, anchor::centre, {0, 40}, {900, 40}, 24, palette::amber);
  image(s, panel, "BarBack", anchor::centre, {0, -60}, {640, 28}, tl::Color{1, 1, 1, 0.15f});
  // Has the same position and size as BarBack, so the unfilled part shows the faint backing. It
  // starts at 0 to agree with the text below, which is formatted from 0 as well.
  tl::Image& bar = fill_bar(s, panel, "loadingBar", anchor::centre, {0, -60}, {640, 28}, palette::moss, 0);
  r.bar = bar.object().ref();
  r.text = text(s, panel, "loadingText", tl::loading_percent_text(0), anchor::centre, {0, -110}, {300, 50}, 24);
  // A plain pointer for adding widgets while the scene is being built; the controller gets the
  // reference in r.panel instead.
  r.content = &panel;
  return r;
}

// Neither button closes the popup by itself: a click only calls the named operation on target, so
// hiding the panel is up to that component. Both operation names must be non-empty, or the button
// is left without a click handler.
PopupRefs build_yes_no(tl::Scene& s, tl::Object& canvas, const std::string& name, const std::string& message,
                       tl::Component& target, const std::string& yes_op, const std::string& no_op) {
  PopupRefs r;
  tl::Object& panel = fill_image(s, canvas, name, palette::dim).object();
  panel.set_active(false);
  r.panel = panel.ref();
  tl::Object& box = image(s, panel, "Box", anchor::centre, {0, 0}, {560, 300}, palette::panel).object();
  r.box = &box;
  text(s, box, "Message", message, anchor::centre, {0, 70}, {500, 80}, 28, palette::snow);
  button(s, box, "Yes", "YES", anchor::centre, {-120, -60}, {200, 100}, palette::moss, &target, yes_op);
  button(s, box, "No", "NO", anchor::centre, {120, -60}, {200, 100}, palette::red, &target, no_op);
  return r;
}

}  // namespace menus_ui
