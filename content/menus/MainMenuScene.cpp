// "MainMenu": the hub. The 3D backdrop arrives as the "MainMenuScene" piece; the menu itself
// is the header, the play and profile buttons, the side menu, the popups and the daily rewards.
#include <array>

#include "content/animals/SceneSettings.h"
#include "content/menus/HuntersLogScreen.h"
#include "content/menus/MenuAnimations.h"
#include "content/menus/MenuParts.h"
#include "content/menus/MenuWidgets.h"
#include "content/menus/SettingsPanel.h"
#include "menus/DailyRewards.h"
#include "menus/DailyRewardsInterface.h"
#include "menus/MM_Script.h"
#include "menus/NativeShareScrript.h"
#include "platform/core/ContentRegistry.h"
#include "services/GameSettings.h"
#include "services/SettingPanel.h"

namespace {

using namespace menus_ui;

// Seven days, growing toward the week's end so coming back is worth it.
constexpr std::array<int, 7> kDailyCoins = {100, 150, 200, 300, 400, 500, 1000};

// Builds the reward panel with its seven day cells, the popup after a claim, the debug buttons and
// the side bar. DailyRewardsInterface gets the widgets it has to update, while MM_Script gets
// those its own buttons open and close; both hold the reward panel.
void build_daily_rewards(tl::Scene& s, tl::Object& ui, MM_Script& mm, tl::Object& main_panel) {
  tl::Object& holder = s.create("DailyRewards");
  // The panel's controller first: its cells know their days before the series first reports.
  auto& panel_ctl = holder.add<DailyRewardsInterface>();
  auto& series = holder.add<DailyRewards>();
  holder.add<tl::AudioSource>();
  // The series and the cells below read the same table, so the amount shown on a day is the amount
  // in the series.
  for (int coins : kDailyCoins) series.rewards.push_back(Reward{coins});
  series.isSingleton = false;
  panel_ctl.click = click_clip();

  tl::Object& panel = fill_image(s, ui, "DailyRewardPanel", palette::dim).object();
  panel.set_active(false);
  tl::Object& box = image(s, panel, "Box", anchor::centre, {0, -10}, {920, 560}, palette::panel).object();
  text(s, box, "Title", "DAILY REWARDS", anchor::top, {0, -40}, {600, 60}, 40, palette::amber);
  tl::Text& due = text(s, box, "textTimeDue", "", anchor::bottom, {0, 40}, {700, 44}, 24, palette::snow);
  button(s, box, "Close", "X", anchor::top_right, {-56, -56}, {100, 100}, palette::red, &panel_ctl, "RewardOffFun");
  for (int i = 0; i < static_cast<int>(kDailyCoins.size()); ++i) {
    // Centres run from -378 to 378 in steps of 126. Cells are 118 wide, which leaves a gap of 8
    // and keeps the outer ones inside the 920 wide box. Adding a day means changing these numbers
    // too.
    const float x = -378.0f + i * 126.0f;
    tl::Image& cell_img = image(s, box, "Day" + std::to_string(i + 1), anchor::centre, {x, 0}, {118, 300},
                                i == 6 ? palette::amber : palette::wood);
    tl::Object& cell = cell_img.object();
    auto& ui_cell = cell.add<DailyRewardUI>();
    // Days count from one, while the coin table counts from zero: day 7 reads entry 6.
    ui_cell.day = i + 1;
    ui_cell.reward = Reward{kDailyCoins[static_cast<size_t>(i)]};
    text(s, cell, "DayLabel", "DAY " + std::to_string(i + 1), anchor::top, {0, -28}, {112, 36}, 22, palette::snow);
    text(s, cell, "Amount", std::to_string(kDailyCoins[static_cast<size_t>(i)]) + "$", anchor::centre, {0, 30},
         {112, 50}, 30, palette::snow);
    tl::Object& get = button(s, cell, "BtnGetIt", "CLAIM", anchor::bottom, {0, 56}, {108, 100}, palette::moss,
                             &panel_ctl, "ButtonClaimFunc")
                          .object();
    tl::Object& ready = text(s, cell, "BtnGetIt_1", "READY!", anchor::top, {0, -64}, {112, 30}, 18, palette::amber)
                            .object();
    tl::Object& claimed = text(s, cell, "CalimedText", "CLAIMED", anchor::bottom, {0, 40}, {112, 40}, 18,
                               palette::snow)
                              .object();
    tl::Object& unzipped = image(s, cell, "UnzippedBG", anchor::centre, {0, 30}, {100, 100},
                                 tl::Color{0, 0, 0, 0.45f}, "tick")
                               .object();
    // The claim button, the ready mark, the claimed text and the tick stand for different states
    // of a cell. They start hidden, so a cell shows no state until one is set through the
    // references below.
    for (tl::Object* o : {&get, &ready, &claimed, &unzipped}) o->set_active(false);
    ui_cell.BtnGetIt = get.ref();
    ui_cell.BtnGetIt_1 = ready.ref();
    ui_cell.CalimedText = claimed.ref();
    ui_cell.UnzippedBG = unzipped.ref();
    panel_ctl.dailyRewardsUI.push_back(tl::Ref<DailyRewardUI>(&ui_cell));
  }

  // The popup after a claim.
  tl::Object& claimed_popup = fill_image(s, ui, "panelReward", palette::dim).object();
  claimed_popup.set_active(false);
  tl::Object& cbox = image(s, claimed_popup, "Box", anchor::centre, {0, 0}, {480, 340}, palette::panel).object();
  text(s, cbox, "Title", "REWARD CLAIMED", anchor::top, {0, -40}, {440, 50}, 32, palette::amber);
  tl::Text& amount = text(s, cbox, "textReward", "", anchor::centre, {0, 40}, {440, 60}, 48, palette::snow);
  tl::Text& day = text(s, cbox, "dayText", "", anchor::centre, {0, -10}, {440, 36}, 24, palette::snow);
  // The popup carries its own Dismiss component, so its button needs neither of the two
  // controllers.
  auto& dismiss = claimed_popup.add<Dismiss>();
  button(s, cbox, "Ok", "GREAT", anchor::bottom, {0, 66}, {220, 100}, palette::moss, &dismiss, "Close");

  // The debug panel stays hidden in builds for players.
  tl::Object& debug = image(s, ui, "panelDebug", anchor::left, {220, 0}, {300, 460}, palette::panel).object();
  debug.set_active(false);
  // The debug buttons are created without an operation; the controller is given references to them
  // instead.
  panel_ctl.buttonAdvanceDay = tl::Ref<tl::Button>(
      &button(s, debug, "AdvanceDay", "+1 DAY", anchor::top, {0, -60}, {260, 100}, palette::steel));
  panel_ctl.buttonAdvanceHour = tl::Ref<tl::Button>(
      &button(s, debug, "AdvanceHour", "+1 HOUR", anchor::top, {0, -170}, {260, 100}, palette::steel));
  panel_ctl.buttonReset =
      tl::Ref<tl::Button>(&button(s, debug, "Reset", "RESET", anchor::top, {0, -280}, {260, 100}, palette::steel));
  panel_ctl.buttonReloadScene = tl::Ref<tl::Button>(
      &button(s, debug, "ReloadScene", "RELOAD", anchor::top, {0, -390}, {260, 100}, palette::steel));

  // The side bar: a tab that opens a bar with the countdown and the way into the panel.
  tl::Button& tab = button(s, ui, "RewardOn", "GIFT", anchor::right, {-114, 60}, {100, 120}, palette::amber, &mm,
                           "RewardOnBtn");
  tl::Object& bar = image(s, ui, "RewardBar", anchor::right, {-302, 60}, {260, 280}, palette::panel).object();
  // The bar starts hidden, and the tab above is the way to it. Its Open button calls the same
  // operation as the Gift entry in the side menu.
  bar.set_active(false);
  auto& bar_anim = bar.add<tl::Animator>();
  bar.add<AnimatedOffset>();
  text(s, bar, "Title", "DAILY GIFT", anchor::top, {0, -24}, {240, 36}, 24, palette::amber);
  tl::Text& next_day = text(s, bar, "MM_RewardDay", "01DAY", anchor::top, {0, -58}, {240, 30}, 22, palette::snow);
  tl::Text& timer = text(s, bar, "DayTimerText", "", anchor::top, {0, -94}, {240, 34}, 24, palette::snow);
  button(s, bar, "Open", "OPEN", anchor::bottom, {-62, 62}, {116, 100}, palette::moss, &mm, "RewardActiveBtn");
  button(s, bar, "Hide", "HIDE", anchor::bottom, {62, 62}, {116, 100}, palette::steel, &mm, "RewardOffBtn");

  // The controller needs the main menu panel as well as its own, since one takes the place of the
  // other.
  panel_ctl.DailyRewardPanel = panel.ref();
  panel_ctl.MainMenuPanel = main_panel.ref();
  panel_ctl.panelDebug = debug.ref();
  panel_ctl.isDebug = false;
  panel_ctl.panelReward = claimed_popup.ref();
  panel_ctl.textReward = tl::Ref<tl::Text>(&amount);
  panel_ctl.dayText = tl::Ref<tl::Text>(&day);
  panel_ctl.textTimeDue = tl::Ref<tl::Text>(&due);
  panel_ctl.DayTimerText = tl::Ref<tl::Text>(&timer);
  panel_ctl.MM_RewardDay = tl::Ref<tl::Text>(&next_day);

  mm.DailyRewardPanel = panel.ref();
  mm.RewardOn = tab.object().ref();
  mm.RewardBar = bar.ref();
  mm.DailyRewardAnimator = tl::Ref<tl::Animator>(&bar_anim);
}

// Builds the settings box. Its controls report to two places: the quality and sound buttons and
// the close button call MM_Script, while the slider and the pause button call the SettingPanel on
// the box.
void build_settings(tl::Scene& s, tl::Object& ui, MM_Script& mm) {
  tl::Object& panel = fill_image(s, ui, "SettingPannel", palette::dim).object();
  panel.set_active(false);
  tl::Object& box = image(s, panel, "Box", anchor::centre, {0, 0}, {640, 520}, palette::panel).object();
  auto& settings = box.add<SettingPanel>();
  text(s, box, "Title", "SETTINGS", anchor::top, {0, -40}, {500, 54}, 38, palette::amber);
  text(s, box, "QualityLabel", "QUALITY", anchor::top, {0, -100}, {500, 36}, 24, palette::snow);
  const char* names[3] = {"LOW", "MEDIUM", "HIGH"};
  const char* ops[3] = {"LowQualityBtn", "MediumQualityBtn", "HighQualityBtn"};
  // Names, operations and marks share one order: low, medium, high. The marks are stored in that
  // order, so index 2 is high.
  for (int i = 0; i < 3; ++i) {
    tl::Button& b = button(s, box, std::string(names[i]) + "Quality", names[i], anchor::top,
                           {-180.0f + i * 180.0f, -170}, {160, 100}, palette::steel, &mm, ops[i]);
    tl::Object& mark = image(s, b.object(), "Selected", anchor::bottom, {0, -6}, {120, 8}, palette::amber).object();
    mark.set_active(i == 2);  // the engine starts on high
    mm.TotalQuality.push_back(mark.ref());
  }
  // Whole numbers from 0 to 2 give the slider three stops, as many as there are quality buttons.
  tl::Slider& fine = slider(s, box, "QualitySlider", anchor::top, {0, -272}, {440, 18}, 0, 2, palette::amber);
  fine.whole_numbers = true;
  // The starting value is set without notice and before the listener is added, so building the
  // menu does not trigger a quality change.
  fine.set_value_without_notify(2);
  fine.on_value_changed.add(settings, "QualityFun");
  settings.MySLider = tl::Ref<tl::Slider>(&fine);
  text(s, box, "SoundLabel", "SOUND", anchor::top, {0, -340}, {500, 36}, 24, palette::snow);
  button(s, box, "SoundOff", "OFF", anchor::top, {-180, -420}, {160, 100}, palette::steel, &mm, "SoundOffBtn");
  button(s, box, "SoundOn", "ON", anchor::top, {0, -420}, {160, 100}, palette::steel, &mm, "SoundOnBtn");
  button(s, box, "Pause", "PAUSE ALL", anchor::top, {180, -420}, {160, 100}, palette::steel, &settings, "Soundfun");
  button(s, box, "Close", "X", anchor::top_right, {-56, -56}, {100, 100}, palette::red, &mm, "OffSetting");
  mm.SettingPannel = panel.ref();
  // This panel is built from the scene alone, not under the settings box, so it can be opened by
  // the button below through its own component.
  PlayerSettingsPanel& player = build_player_settings_panel(s);
  button(s, box, "PlayerSettings", "SOUND, LOOK, KEYS, DISPLAY", anchor::bottom, {0, 44}, {460, 56}, palette::moss,
         &player, "Open");
}

// Assembles the main menu around one MM_Script. The canvas children are created from back to
// front, and the side menu must exist before the hunter's log adds its button to it.
void build_main_menu(tl::Scene& s) {
  register_menu_animators();
  const GameSettings& settings = GameSettings::get();
  auto sky = tl::make_material("MenuSky", tl::Color{0.45f, 0.55f, 0.7f, 1});
  sky->set_float("_Exposure", 0.5f);
  sky->set_float("_Rotation", 0);
  // Render settings belong to the engine rather than to an object of this scene, so the sky and
  // fog are set again each time the menu is built.
  s.engine().render_settings.skybox = sky;
  s.engine().render_settings.fog = true;

  tl::Object& controller = s.create("MainMenu");
  auto& mm = controller.add<MM_Script>();
  controller.add<tl::AudioSource>();
  mm.Click = click_clip();
  // These clips are made once here and kept by the controller, with separate sounds for the
  // general, menu and settings clicks.
  mm.MMClick = tl::make_clip("bolt_end", 0.25f);
  mm.SettingClick = tl::make_clip("click", 0.08f);
  mm.Header.TotalSprites = avatar_sprites();

  tl::Object& ui = canvas(s, "Canvas");
  // Behind every widget, so the cut between backdrop shots leaves the menu on screen.
  tl::Object& fade = fill_image(s, ui, "CameraFade", tl::Color{0, 0, 0, 1}).object();
  fade.set_active(false);
  // The fade spans the whole screen, so it must not catch taps while it is visible.
  fade.get<tl::Image>()->raycast_target = false;
  mm.CameraFade = fade.ref();

  // The menu panel the daily rewards replace while a claim is offered.
  tl::Object& main_panel = fill(s, ui, "MainMenuPanel");
  HeaderRefs h = build_header(s, main_panel, "Header", anchor::top_left, {344, -72});
  mm.Header.main = h.copy;
  h.profile_button->on_click.add(mm, "ProfileBtn");

  // Right of the side menu, so the two never meet on a squarer screen.
  text(s, main_panel, "Title", "TIMBERLINE", anchor::top, {110, -196}, {480, 90}, 60, palette::snow);
  // The way into the hunt stands out from the meadow behind it: amber with dark ink, high
  // enough to stay clear of the video button on a 4:3 screen.
  tl::Button& play = button(s, main_panel, "Play", "PLAY", anchor::bottom, {0, 180}, {320, 110}, palette::amber, &mm,
                            "OnPlayButtonClicked");
  // The button helper sets its own label style, so the colour and size are changed afterwards, and
  // skipped if the label child is not found.
  if (tl::Object* label = play.object().find_child("Text")) {
    label->get<tl::Text>()->color = palette::ink;
    label->get<tl::Text>()->font_size = 40;
  }
  button(s, main_panel, "RewardVideo", "WATCH  +200$", anchor::bottom_right, {-194, 66}, {260, 100}, palette::amber, &mm,
         "RewardVideoBtn");
  button(s, main_panel, "Exit", "EXIT", anchor::top_right, {-124, -66}, {120, 100}, palette::red, &mm, "OnExit");

  // Side menu; the hover entries are the buttons' own images.
  struct Side {
    const char* name;
    const char* label;
    const char* op;
    const char* icon;
  };
  const Side side[7] = {{"Share", "SHARE", "ShareBtn", "\uf1e0"},
                        {"Gift", "GIFT", "RewardActiveBtn", "\uf06b"},
                        {"Privacy", "PRIVACY", "PrivacyPolicyBtn", "\uf132"},
                        {"Profile", "PROFILE", "ProfileBtn", "\uf007"},
                        {"Settings", "SETTINGS", "SettingBtn", "\uf013"},
                        {"MoreApps", "MORE GAMES", "MoreAppsBtn", "\uf11b"},
                        {"RateUs", "RATE US", "RateUsBtn", "\uf005"}};
  // The size fits two columns and four rows of 100 wide buttons with gaps of 8: 208 by 424. Seven
  // entries come from the table, and the hunter's log takes the last place.
  tl::Object& side_menu = rect(s, main_panel, "SideMenu", anchor::top_left, {168, -356}, {208, 424});
  auto& share = controller.add<NativeShareScrript>();
  share.shareText = settings.share_text;
  share.gameLink = settings.share_link;
  // The remainder picks the column and the quotient the row: entry 5 lands in column 1, row 2, at
  // (158, -266). An eighth entry would land at (158, -374), where the log button already sits.
  for (int i = 0; i < 7; ++i) {
    // Two columns of icon buttons, a caption under each icon.
    tl::Button& b = button(s, side_menu, side[i].name, "", anchor::top_left,
                           {50.0f + (i % 2) * 108.0f, -50.0f - (i / 2) * 108.0f}, {100, 100}, tl::Color::white(), &mm,
                           side[i].op);
    icon_label(s, b.object(), side[i].icon, side[i].label, palette::ink);
    // The share button ends up with two handlers: ShareBtn on the controller, added by button(),
    // and shareImage on the share component.
    if (i == 0) b.on_click.add(share, "shareImage");
    // Stored in table order, so an index here matches the entry in the table. The log button is
    // added later and is not in this list.
    mm.SideHovers.push_back(b.object().ref());
  }

  build_hunters_log(s, ui, side_menu);
  build_settings(s, ui, mm);

  PopupRefs exit = build_yes_no(s, ui, "ExitPanel", "LEAVE THE HUNT?", mm, "OnClickYes", "OnClickNo");
  mm.ExitPanel = exit.panel;
  PopupRefs profile = build_yes_no(s, ui, "ProfilePanel", "OPEN YOUR PROFILE?", mm, "ProfileYesBtn", "ProfileNoBtn");
  mm.ProfilePanel = profile.panel;
  // The cash line is placed in the profile popup's box, so it is seen just while that popup is
  // open.
  mm.cash = text(s, *profile.box, "cash", "0", anchor::top, {0, -30}, {400, 30}, 20, palette::amber);

  // Comes after the main panel and the settings, as it stores the main panel and draws its popups
  // over both.
  build_daily_rewards(s, ui, mm, main_panel);

  // Left active, unlike the other panels here, so it covers the menu from the first frame until
  // something hides it.
  tl::Object& start = fill_image(s, ui, "StartLoadingPanel", palette::ink).object();
  text(s, start, "Text", "PREPARING THE VALLEY...", anchor::centre, {0, 0}, {800, 60}, 32, palette::snow);
  mm.StartLoadingPanel = start.ref();

  LoadingRefs loading = build_loading_panel(s, ui, "Steady breathing makes a clean shot.");
  mm.LoadingPanel = loading.panel;
  mm.loadingBar = loading.bar;
  mm.loadingText = loading.text;
  // A second header at the same offset, placed inside the loading panel so that it shows while
  // that panel covers the menu.
  HeaderRefs h1 = build_header(s, *loading.content, "Header1", anchor::top_left, {344, -72});
  mm.Header.loading = h1.copy;

  // The native resolution comes back here after a slow hunt lowered it.
  add_menu_settings(s);
}

}  // namespace

// The scene is registered under both a name and a build position, and the builder above runs when
// it is loaded.
TL_REGISTER_SCENE("MainMenu", tl::build_position::kMainMenu, &build_main_menu);
