// "Level Selection": four modes (only the first plays), snow or forest, and the twenty
// levels in a scrolling row.
#include <algorithm>

#include "content/menus/AnimalPicture.h"
#include "content/tables/LevelTable.h"
#include "content/menus/MenuAnimations.h"
#include "content/menus/MenuParts.h"
#include "content/menus/MenuWidgets.h"
#include "content/menus/ModeNotice.h"
#include "menus/HorizontalLayout.h"
#include "menus/LevelsAnimation.h"
#include "menus/MissionSelection.h"
#include "menus/UnlockModeBG.h"
#include "platform/core/ContentRegistry.h"
#include "services/Game_Handler.h"

namespace {

using namespace menus_ui;

// The tile sizes feed the row width, the tile positions and the scroll targets, so all three
// follow a change made here.
constexpr float kButtonWidth = 150, kTileHeight = 150, kSpacing = 20, kPadding = 30, kViewport = 1120;

// Stars a level is worth: harder levels further down the list show more.
int last_star_index(int level) { return level < 7 ? 0 : (level < 14 ? 1 : 2); }

// The row position that brings level i to the middle of the view, kept inside the row.
float x_axis(int i) {
  // Each level takes a tile and a gap, less the gap after the last tile. Twenty levels give 60 +
  // 20 * 170 - 20 = 3440.
  const float content = kPadding * 2 + level_count() * (kButtonWidth + kSpacing) - kSpacing;
  const float centre = kPadding + i * (kButtonWidth + kSpacing) + kButtonWidth / 2;
  // The result is negative because the row moves left to reveal later levels. With twenty levels,
  // level 0 has its centre at 105 and clamps to 0, level 10 gives -1245, and level 19 clamps to
  // -2320. std::clamp needs the row to be at least as wide as kViewport, which takes seven levels
  // or more.
  return -std::clamp(centre - kViewport / 2, 0.0f, content - kViewport);
}

// Builds the mode choice and hands its objects to MissionSelection. Run it before build_levels,
// which copies ModesPanel and ModeBack from there.
void build_modes(tl::Scene& s, tl::Object& ui, MissionSelection& ms) {
  tl::Object& modes = fill(s, ui, "ModesPanel");
  tl::Object& container = fill(s, modes, "ModesContainer");
  text(s, container, "Title", "CHOOSE YOUR HUNT", anchor::top, {0, -156}, {640, 60}, 40, palette::amber);
  // Clear of the bottom left corner, where the large banner sits.
  tl::Object& modes_row = rect(s, container, "Modes", anchor::centre, {0, 20}, {880, 260});
  // The hint under the modes; the mode panels hide it while they are up.
  tl::Object& mission = image(s, container, "MissionPanel", anchor::bottom, {0, 136}, {760, 50}, palette::panel).object();
  text(s, mission, "Text", "SNIPER MODE IS OPEN: TAP IT TO START HUNTING", anchor::centre, {0, 0}, {740, 44}, 22,
       palette::snow);
  struct Mode {
    const char* name;
    const char* label;
    const char* op;
    const char* sprite;
  };
  const Mode modes_list[4] = {{"Sniper", "SNIPER", "SafariModeBtn", "mode_sniper"},
                              {"Safari", "SAFARI", "SniperModeBtn", "mode_safari"},
                              {"Classic", "CLASSIC", "ClassicModeBtn", "mode_classic"},
                              {"Free", "FREE HUNT", "FreeModeBtn", "mode_free"}};
  // The centres fall at -333, -111, 111 and 333, so the four cards sit evenly around the middle
  // with a gap of 12.
  for (int i = 0; i < 4; ++i) {
    tl::Button& b = button(s, modes_row, modes_list[i].name, "", anchor::centre, {-333.0f + i * 222.0f, 0}, {210, 240},
                           i == 0 ? palette::moss : palette::steel, &ms, modes_list[i].op);
    b.object().get<tl::Image>()->sprite = modes_list[i].sprite;
    tl::Image& hover = image(s, b.object(), "Hover", anchor::centre, {0, 0}, {222, 252}, palette::amber);
    // The hover frame is larger than the card and lies on top of it. It starts switched off, and
    // it ignores raycasts so that a tap still reaches the button.
    hover.set_enabled(false);
    hover.raycast_target = false;
    text(s, b.object(), "Label", modes_list[i].label, anchor::bottom, {0, 30}, {200, 40}, 26, palette::snow);
    if (i > 0) text(s, b.object(), "Lock", "LOCKED", anchor::top, {0, -30}, {200, 30}, 20, palette::amber);
    // The sprite name and the hover frame are added in the same pass, so one index picks the same
    // mode in both lists.
    ms.TotalModes.push_back(modes_list[i].sprite);
    ms.TotalModeHovers.push_back(tl::Ref<tl::Image>(&hover));
  }

  // One panel both shows the locked mode and is hidden by its OK button.
  tl::Object& locked = image(s, container, "LockedModePanel", anchor::centre, {0, -40}, {900, 400}, palette::panel)
                           .object();
  locked.set_active(false);
  tl::Image& pic = image(s, locked, "ModeImg", anchor::left, {170, 0}, {240, 240}, palette::steel);
  tl::Text& msg = text(s, locked, "DlgBar_Text", "", anchor::right, {-300, 30}, {540, 200}, 28, palette::snow,
                       tl::TextAnchor::UpperLeft);
  // The message and the OK button are hidden separately from their panel. Showing the panel alone
  // leaves both out of sight; each has to be activated as well.
  msg.object().set_active(false);
  tl::Object& ok = button(s, locked, "OkBtn", "OK", anchor::bottom_right, {-140, 70}, {180, 100}, palette::moss, &ms,
                          "LockedOkBtn")
                       .object();
  ok.set_active(false);

  tl::Object& back = // Top right, as on every screen: the bottom left is where the banners sit.
  button(s, modes, "ModeBack", "BACK", anchor::top_right, {-124, -66}, {120, 100}, palette::red, &ms,
                            "ModeBackBtn")
                         .object();

  ms.ModesPanel = modes.ref();
  ms.ModesContainer = container.ref();
  ms.MissionPanel = mission.ref();
  ms.LockedMissionPanel = locked.ref();
  ms.LockedModePanel = locked.ref();
  ms.ModeImg = tl::Ref<tl::Image>(&pic);
  ms.DlgBar_Text = tl::Ref<tl::Text>(&msg);
  ms.OkBtn = ok.ref();
  ms.ModeBack = back.ref();
}

// Builds the card shown while a mode opens: a closed picture and an open one in the same place,
// with the open one hidden at first. The UnlockModeBG placed here gets just its own objects;
// build_levels adds the panels and back buttons, which it needs the level screen for.
void build_opening(tl::Scene& s, tl::Object& ui, MissionSelection& ms) {
  tl::Object& bg = fill_image(s, ui, "UnlockMissionBG", palette::dim).object();
  bg.set_active(false);
  tl::Object& card = rect(s, bg, "Card", anchor::centre, {0, 0}, {420, 420});
  tl::Image& closed = image(s, card, "ModeImage", anchor::centre, {0, 0}, {380, 380}, palette::moss, "mode_sniper");
  tl::Image& open = image(s, card, "ModeUnzip", anchor::centre, {0, 0}, {420, 420}, palette::amber, "mode_open");
  // The caption is a child of the open picture, so it appears and disappears with it.
  text(s, open.object(), "Text", "SNIPER HUNT", anchor::centre, {0, 0}, {400, 60}, 40, palette::ink);
  open.object().set_active(false);
  card.add<AnimatedOffset>();

  auto& anim = bg.add<tl::Animation>();
  anim.clip = mode_opening_clip();
  // The clip is set to start by itself, so nothing in this function plays it.
  anim.play_automatically = true;
  auto& unlock = bg.add<UnlockModeBG>();
  unlock.ModeImage = closed.object().ref();
  unlock.ModeUnzip = open.object().ref();
  unlock.UnlockModePanel = bg.ref();
  // build_level_selection reads this reference back to find the UnlockModeBG component, so it must
  // be set before the levels are built.
  ms.UnlockMissionBG = bg.ref();
  ms.UnlockModeImg = tl::Ref<tl::Image>(&closed);
}

// Builds the environment buttons and the scrolling row of levels, then completes the links of the
// unlock component. It relies on the Background image and on the references set by build_modes, so
// it runs after both.
void build_levels(tl::Scene& s, tl::Object& ui, MissionSelection& ms, UnlockModeBG& unlock) {
  tl::Object& levels = fill(s, ui, "LevelsPanel");
  levels.set_active(false);
  levels.add<tl::Animator>();
  levels.add<LevelsAnimation>();
  levels.add<AnimatedOffset>();
  text(s, levels, "Title", "CHOOSE A LEVEL", anchor::top, {0, -156}, {640, 60}, 40, palette::amber);

  // Environment: the chosen one is marked.
  tl::Object& env = rect(s, levels, "Environment", anchor::top, {0, -244}, {520, 100});
  // Both environment buttons call the same operation; the last argument tells them apart, true for
  // snow and false for forest.
  tl::Button& snow = button(s, env, "SnowBtn", "SNOW", anchor::left, {125, 0}, {240, 100}, palette::snow, &ms,
                            "Environmen_Sel", true);
  // The snow button has a pale face, so its label is switched to dark ink to stay readable. The
  // label is found by the child name "Text", which button() has to keep using.
  snow.object().find_child("Text")->get<tl::Text>()->color = palette::ink;
  tl::Button& forest = button(s, env, "ForestBtn", "FOREST", anchor::right, {-125, 0}, {240, 100}, palette::moss, &ms,
                              "Environmen_Sel", false);
  auto& marks = env.add<EnvironmentMarks>();
  // The backdrop is looked up by name and stays unset if the canvas has no such child.
  if (tl::Object* bg = ui.find_child("Background")) marks.backdrop = tl::Ref<tl::Image>(bg->get<tl::Image>());
  marks.snow_mark = image(s, snow.object(), "Mark", anchor::bottom, {0, -4}, {200, 8}, palette::amber).object().ref();
  marks.forest_mark =
      image(s, forest.object(), "Mark", anchor::bottom, {0, -4}, {200, 8}, palette::amber).object().ref();

  // The row runs across the screen whatever its width, below the environment buttons.
  tl::Object& view = s.create("LevelsScroll", &levels);
  {
    auto& vrt = view.add<tl::RectTransform>();
    // Anchors at 0 and 1 stretch the view with its parent, so the size below is a difference: the
    // parent's width less 128, and a fixed height of 166.
    vrt.anchor_min = {0, 1};
    vrt.anchor_max = {1, 1};
    vrt.pivot = {0.5f, 1};
    // Above the bottom left corner, where the large banner sits.
    vrt.anchored_position = {0, -298};
    vrt.size_delta = {-128, 166};
  }
  view.add<tl::Image>().color = tl::Color{0, 0, 0, 0.35f};
  tl::Object& row = s.create("LevelsRect", &view);
  auto& row_rt = row.add<tl::RectTransform>();
  // Anchor and pivot both sit on the left edge, so the row's x is the offset of its start. The
  // values from x_axis count on this: 0 shows the first level and negative values slide the row
  // left.
  row_rt.anchor_min = row_rt.anchor_max = {0, 0.5f};
  row_rt.pivot = {0, 0.5f};
  // This is the same width that x_axis works out as content. Keep the two formulas in step, or the
  // scroll targets will no longer match the row's real end.
  row_rt.size_delta = {kPadding * 2 + level_count() * (kButtonWidth + kSpacing) - kSpacing, kTileHeight + 6};
  auto& layout = row.add<tl::HorizontalLayout>();
  layout.padding_left = kPadding;
  layout.spacing = kSpacing;
  // The layout holds the padding and spacing but is switched off, because each tile gets its own x
  // in the loop below.
  layout.set_enabled(false);
  view.add<tl::ScrollRect>().content = row.ref();

  for (int i = 0; i < level_count(); ++i) {
    // The tile's centre, by the same formula as in x_axis: 105 for the first level, 275 for the
    // second.
    const float x = kPadding + i * (kButtonWidth + kSpacing) + kButtonWidth / 2;
    // The name counts from one, but the argument passed to SelectLevel counts from zero, like the
    // lists filled at the end of this loop.
    tl::Button& b = button(s, row, "Level" + std::to_string(i + 1), "", anchor::left, {x, 0}, {kButtonWidth, kTileHeight},
                           palette::wood, &ms, "SelectLevel", i);
    tl::Object& o = b.object();
    marks.tiles.push_back(tl::Ref<tl::Image>(o.get<tl::Image>()));
    // Child 0 is the lock overlay, child 1 the label.
    tl::Image& lock = image(s, o, "Lock", anchor::centre, {0, 0}, {kButtonWidth, kTileHeight}, tl::Color{0, 0, 0, 0.6f},
                            "lock");
    // The overlay covers the whole tile, so it must let taps through to the button. A locked level
    // therefore still calls SelectLevel.
    lock.raycast_target = false;
    text(s, o, "Label", "LOCKED", anchor::bottom, {0, 18}, {144, 26}, 16, palette::snow);
    // The number and the stars share the top row; the level's animal fills the middle.
    text(s, o, "Number", std::to_string(i + 1), anchor::top_left, {32, -24}, {56, 40}, 32, palette::snow);
    tl::Image& animal = image(s, o, "Animal", anchor::centre, {0, -2}, {140, 70}, tl::Color::white(),
                              menus_ui::animal_picture_sprite(level_row(i).target));
    animal.raycast_target = false;
    // The shade is tied to this tile's own lock overlay, so the lock has to be created first.
    animal.object().add<menus_ui::LockedPictureShade>().lock = lock.object().ref();
    LevelStars stars;
    stars.LevelNo = std::to_string(i + 1);
    // The stars stand at -78, -52 and -26 from the right edge, in the order they are stored, and
    // start hidden.
    for (int j = 0; j < 3; ++j) {
      tl::Object& star =
          image(s, o, "Star" + std::to_string(j + 1), anchor::top_right, {-78.0f + j * 26.0f, -24}, {24, 24},
                palette::amber, "star")
              .object();
      star.set_active(false);
      stars.TotalStars.push_back(star.ref());
    }
    auto& pulse = o.add<tl::Animator>();
    pulse.set_controller(tl::AnimatorResources::load("Animation/LevelPulse"));
    // The pulse is prepared on each tile but left off, so no level pulses until its animator is
    // enabled.
    pulse.set_enabled(false);
    o.add<AnimatedOffset>();
    // These four lists grow together, one entry per level, and share the zero-based level index.
    // Skipping an entry in one would shift every later level in it.
    ms.LevelsAnim.push_back(o.ref());
    ms.OurStars.push_back(stars);
    // The value is an index into the tile's three stars, not a count: level index 6 gives 0, 7
    // gives 1 and 14 gives 2.
    ms.TotalStarsNum.push_back(last_star_index(i));
    ms.X_Axis.push_back(x_axis(i));
  }

  // More levels lie beyond the edge: a chevron at that end says so.
  auto& hint = view.add<ScrollHint>();
  // Side 0 is the left edge and side 1 the right; the flag picks the name, anchor, offset, icon
  // and the hint field that receives the plate.
  for (int side = 0; side < 2; ++side) {
    tl::Image& plate = image(s, view, side ? "MoreRight" : "MoreLeft", side ? anchor::right : anchor::left,
                             {side ? -26.0f : 26.0f, 0}, {52, 120}, tl::Color{0, 0, 0, 0.55f});
    // The plates lie over the ends of the row, so they let taps and drags pass to what is beneath.
    plate.raycast_target = false;
    tl::Text& chevron = text(s, plate.object(), "Chevron", side ? "\uf054" : "\uf053", anchor::centre, {}, {52, 60}, 34,
                             palette::amber);
    chevron.object().set_active(true);
    (side ? hint.right : hint.left) = plate.object().ref();
  }
  tl::Object& back = button(s, levels, "LevelBack", "BACK", anchor::top_right, {-124, -66}, {120, 100}, palette::red,
                            &ms, "LevelBackBtn")
                         .object();
  ms.LevelsPanel = levels.ref();
  ms.LevelsRect = row.ref();
  ms.LevelContainer = tl::Ref<tl::RectTransform>(&row_rt);
  ms.LevelBack = back.ref();

  // The second half of the links begun in build_opening. With these the component can reach both
  // panels and both back buttons.
  unlock.LevelsPanel = levels.ref();
  unlock.ModesPanel = ms.ModesPanel;
  unlock.ModeBack = ms.ModeBack;
  unlock.LevelBack = back.ref();
}

// Assembles the scene around one MissionSelection, which the builders below fill in step by step.
// The order counts: modes, then the opening card, then the levels, as each later step reads
// references left by an earlier one.
void build_level_selection(tl::Scene& s) {
  // Done first, before build_levels loads an animation controller by name.
  register_menu_animators();
  tl::Object& controller = s.create("MissionSelection");
  auto& ms = controller.add<MissionSelection>();
  controller.add<tl::AudioSource>();
  ms.Click = click_clip();
  ms.Header.TotalSprites = avatar_sprites();
  tl::Object& sound = s.create("ButtonClickSound");
  sound.add<tl::AudioSource>().clip = click_clip();

  tl::Object& ui = canvas(s, "Canvas");
  fill_image(s, ui, "Background", tl::Color{0.1f, 0.14f, 0.12f, 1}, "forest_dusk");
  HeaderRefs h = build_header(s, ui, "Header", anchor::top_left, {344, -72});
  // The scene has two headers: this one on the canvas and a second inside the loading panel, kept
  // in Header.loading.
  ms.Header.main = h.copy;
  h.profile_button->on_click.add(ms, "ProfileBtn");

  build_modes(s, ui, ms);
  build_opening(s, ui, ms);
  // Both the reference and the component come from build_opening; calling this earlier would
  // follow an empty reference.
  auto& unlock = *ms.UnlockMissionBG->get<UnlockModeBG>();
  build_levels(s, ui, ms, unlock);

  // Created after the mode and level panels and covering the canvas, so it can lie over either of
  // them.
  tl::Object& locked_level = fill_image(s, ui, "LockedPanel", palette::dim).object();
  locked_level.set_active(false);
  text(s, locked_level, "Text", "FINISH THE LEVEL BEFORE IT FIRST", anchor::centre, {0, 50}, {800, 60}, 32);
  button(s, locked_level, "Ok", "OK", anchor::centre, {0, -70}, {200, 100}, palette::moss, &ms, "LockOkBtn");
  ms.LockedPanel = locked_level.ref();
  build_mode_notice(s, ui, ms);

  PopupRefs profile = build_yes_no(s, ui, "ProfilePanel", "OPEN YOUR PROFILE?", ms, "ProfileYesBtn", "ProfileNoBtn");
  ms.ProfilePanel = profile.panel;

  LoadingRefs loading = build_loading_panel(s, ui, "Snow muffles your steps; wind carries your scent.");
  ms.loadingPanel = loading.panel;
  ms.loadingBar = loading.bar;
  ms.loadingText = loading.text;
  // Placed with the same anchor and offset as the first header, but under the loading panel's
  // content, so it shows along with that panel.
  HeaderRefs h1 = build_header(s, *loading.content, "Header1", anchor::top_left, {344, -72});
  ms.Header.loading = h1.copy;
}

}  // namespace

TL_REGISTER_SCENE("Level Selection", tl::build_position::kLevelSelection, &build_level_selection);
