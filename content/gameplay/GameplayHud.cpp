/*
 * Builds the gameplay interface in code and keeps parts of it in step with play.
 * build_gameplay_hud makes one canvas, hangs panels under it in drawing order, and stores what
 * must change later in the HUD controller, the timer, the level handler or the returned
 * GameplayHud, whose links the player's builder uses next. Once the rig has touch controls,
 * dress_touch_controls moves them into the gaps the HUD left for them. From then on KillCamHud and
 * ToggleLook run late in each frame, reading state that others have set and changing only
 * visibility and colours.
 */
#include "content/gameplay/GameplayHud.h"

#include "content/gameplay/GameplayHooks.h"
#include "content/gameplay/GameplayUi.h"
#include "content/gameplay/HudMiniMap.h"
#include "content/gameplay/HudTrophy.h"
#include "content/tables/LevelTable.h"
#include "services/Game_Handler.h"
#include "content/menus/MenuWidgets.h"
#include "content/menus/UiLayout.h"
#include "content/tables/LevelTable.h"
#include "services/Game_Handler.h"
#include "content/gameplay/PauseOnBack.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/LevelsHandler.h"
#include "level/Timer.h"
#include "menus/TypingText.h"
#include "state/Global_Scripts.h"
#include "platform/core/Animation.h"

using namespace gui;
using tl::Color;
using tl::Vec2;

namespace {
constexpr Color kPanel{0.04f, 0.06f, 0.05f, 0.82f};
constexpr Color kCover{0.02f, 0.03f, 0.03f, 1};
constexpr Color kGold{1, 0.8f, 0.25f, 1};
constexpr Color kDim{1, 1, 1, 0.25f};
// Behind every in-play label and control: dark enough that white reads on snow.
constexpr Color kBacking{0.03f, 0.05f, 0.04f, 0.72f};

tl::Text& title(tl::Scene& s, tl::Object& parent, const std::string& label, float y = 250) {
  tl::Text& t = text(s, parent, "Title", kCenter, {0, y}, {900, 70}, label, 52, kGold);
  t.bold = true;
  return t;
}

// A read-out with a small caption above it.
tl::Text& labelled(tl::Scene& s, tl::Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, const std::string& caption,
                   const std::string& value) {
  text(s, parent, name + "Caption", anchor, pos + Vec2{0, 24}, {260, 24}, caption, 18, {0.8f, 0.8f, 0.8f, 1});
  return text(s, parent, name, anchor, pos, {260, 40}, value, 30);
}
tl::Image& backing(tl::Scene& s, tl::Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  tl::Image& img = image(s, parent, name, anchor, pos, size, kBacking);
  img.raycast_target = false;
  return img;
}

// A label that floats over the world gets the dark backing on its own rectangle.
void back_plate(tl::Object& label) {
  auto& img = label.add<tl::Image>();
  img.color = kBacking;
  img.raycast_target = false;
}

void timer_text(tl::Scene& s, tl::Object& top, LevelsHandler& lh, Timer& timer) {
  int level = Global_Scripts::CurrLevelIndex;
  // An index outside TimeCount, or an empty list, falls back on the timer's own time: with five
  // entries, index 4 reads TimeCount[4] and index 5 reads timer.time. The limit is only what the
  // clock shows at first; timer.time itself is not changed here.
  float limit = level >= 0 && level < static_cast<int>(lh.TimeCount.size()) ? lh.TimeCount[level] : timer.time;
  timer.timerText = &text(s, top, "TimerText", kTopLeft, {105, -36}, {200, 56}, Timer::clock_text(limit), 44);
  timer.timerText->bold = true;
}

// The scope overlay fills the screen: the lens on the ring, and beyond it the black where
// the sight cameras, framed to the lens, draw nothing. It reaches past the safe area to
// the screen's edges.
tl::Image& scope_overlay(tl::Scene& s, tl::Object& ui) {
  // The root image is transparent and is the one returned, so its holder can switch the lens and
  // everything else under it through one object. Neither image takes raycasts, which leaves
  // touches to the controls beside the lens. It starts inactive.
  tl::Object& o = s.create("ScopeOverlay", &ui);
  o.add<tl::RectTransform>().stretch();
  auto& root = o.add<tl::Image>();
  root.color = {0, 0, 0, 0};
  root.raycast_target = false;
  tl::Image& lens = image(s, o, "Lens", kCenter, {}, {712, 712}, Color::white(), "scope");
  lens.raycast_target = false;
  o.add<ui_layout::ScopeFrame>();
  o.set_active(false);
  return root;
}

// The zoom slider: a thin track the width of a finger, filled from the bottom.
tl::Slider& zoom_slider(tl::Scene& s, tl::Object& ui) {
  tl::Object& o = s.create("ZoomSlider", &ui);
  auto& rt = o.add<tl::RectTransform>();
  rt.anchor_min = {1, 0};
  rt.anchor_max = {1, 1};
  rt.pivot = {0.5f, 0.5f};
  rt.anchored_position = {-160, 0};
  // The anchors span the full height, so a height of -440 means the parent's height less 440, or
  // 220 off each end. The plus and minus buttons are centred 160 in from the top and bottom and
  // are 100 high, so they end at 210 and leave a gap of 10. Changing their places in
  // dress_touch_controls means changing this too.
  rt.size_delta = {100, -440};
  o.add<tl::Image>().color = {0, 0, 0, 0};
  // image() puts the track at one point, so its anchors are then pulled apart to the bottom and
  // top; with a height of 0 beyond them it is exactly as tall as the slider.
  image(s, o, "Track", kCenter, {}, {26, 0}, kBacking).object().get<tl::RectTransform>()->anchor_min = {0.5f, 0};
  o.find_child("Track")->get<tl::RectTransform>()->anchor_max = {0.5f, 1};
  tl::Object& fill = s.create("Fill", &o);
  auto& frt = fill.add<tl::RectTransform>();
  frt.anchor_min = {0.5f, 0};
  frt.anchor_max = {0.5f, 1};
  frt.size_delta = {16, -10};
  auto& img = fill.add<tl::Image>();
  img.color = kGold;
  img.image_type = tl::ImageType::Filled;
  img.fill_method = tl::FillMethod::Vertical;
  img.raycast_target = false;
  img.set_fill_amount(0);
  o.add<menus_ui::SliderFill>();
  auto& sl = o.add<tl::Slider>();
  sl.min_value = 0;
  sl.max_value = 3;
  sl.whole_numbers = true;
  sl.interactable = true;
  return sl;
}

}  // namespace

tl::Button& icon_button(tl::Scene& s, tl::Object& parent, const std::string& name, Vec2 anchor, Vec2 pos,
                        const char* glyph, const std::string& caption, tl::Component& target, const std::string& op) {
  tl::Object& o = widget(s, parent, name, anchor, pos, {100, 100});
  o.add<tl::Image>().color = kBacking;
  auto& b = o.add<tl::Button>();
  // The click is bound by name: op must be the name under which the target offers the action. The
  // binding is the last in the list when this returns, which the thermal button relies on to set
  // its argument.
  b.on_click.add(target, op);
  dress_icon(s, o, glyph, caption);
  return b;
}

// Works on a bare button as well as on one that has a label: a child named Text is preferred, then
// Label, and one is made only if both are absent. The caption is reused in the same way, so
// dressing a button twice changes it in place. An empty caption does not remove one that is
// already there.
void dress_icon(tl::Scene& s, tl::Object& button, const char* glyph, const std::string& caption) {
  if (auto* img = button.get<tl::Image>()) img->color = kBacking;
  tl::Object* label = button.find_child("Text");
  if (!label) label = button.find_child("Label");
  if (!label) {
    label = &s.create("Text", &button);
    label->add<tl::RectTransform>().stretch();
    label->add<tl::Text>();
  }
  auto& t = *label->get<tl::Text>();
  t.text = glyph;
  t.color = Color::white();
  t.font_size = caption.empty() ? 44 : 38;
  label->get<tl::RectTransform>()->stretch(0, 0, 0, caption.empty() ? 0 : 24);
  if (!caption.empty()) {
    tl::Object* cap = button.find_child("Caption");
    if (!cap) {
      cap = &s.create("Caption", &button);
      cap->add<tl::RectTransform>().place({0.5f, 0}, {0, 16}, {96, 24});
      cap->add<tl::Text>();
    }
    auto& c = *cap->get<tl::Text>();
    c.text = caption;
    c.font_size = 15;
    c.bold = true;
    c.color = kGold;
  }
}

// Builds for the level in Global_Scripts::CurrLevelIndex and the dress in Game_Handler::Snow, so
// both must be set before the call. The scene holds what is made; the result and the handlers only
// keep links. Later children are drawn over earlier ones, so the order of the sections matters:
// the panel for leaving comes last to cover all the rest.
GameplayHud build_gameplay_hud(tl::Scene& s, GamePlay_GUI_Handler& g, LevelsHandler& lh, Timer& timer) {
  GameplayHud h;
  tl::Object& canvas = s.create("Canvas");
  canvas.add<tl::RectTransform>();
  ui_layout::fit_canvas(canvas.add<tl::Canvas>());
  h.canvas = &canvas;

  // ---- in play
  // Everything in play hangs from the safe area's corners: a column of controls at each
  // side, the read-outs at the top of the columns, the middle left to the sight.
  tl::Object& ui = s.create("GamePlayUI", &canvas);
  ui.add<tl::RectTransform>().stretch();
  ui.add<ui_layout::SafeArea>();
  h.play_ui = &ui;
  g.GamePlayUI = &ui;
  // Under everything else in play: only the lens read-outs and the controls at the sides
  // show with the scope up, and those sit in the bands beside the lens.
  h.scope = &scope_overlay(s, ui);

  tl::Object& top = s.create("TopBar", &ui);
  top.add<tl::RectTransform>().stretch();
  backing(s, top, "LeftPlate", kTopLeft, {105, -55}, {210, 110});
  timer_text(s, top, lh, timer);
  text(s, top, "HuntedCaption", kTopLeft, {52, -86}, {90, 30}, "KILLS", 20, kGold);
  g.HuntedAnimal = &text(s, top, "HuntedAnimal", kTopLeft, {150, -86}, {100, 34}, "0/1", 26);
  backing(s, top, "RightPlate", kTopRight, {-160, -50}, {100, 100});
  // Shares the right plate with ZoomText below: the plate's middle is at -50, and the two lines
  // sit 22 above and below it, at -28 and -72.
  g.PTSText = &text(s, top, "PTSText", kTopRight, {-160, -28}, {100, 36}, "0 PTS", 20, kGold);

  g.ZoomText = &text(s, ui, "ZoomText", kTopRight, {-160, -72}, {100, 36}, "1X", 26);
  tl::Object& hit = widget(s, ui, "hitText", kCenter, {0, 170}, {460, 70});
  back_plate(hit);
  auto& ht = hit.add<tl::Text>();
  ht.font_size = 54;
  ht.bold = true;
  ht.color = kGold;
  hit.set_active(false);
  g.hitText = &hit;
  tl::Object& score = widget(s, ui, "ScoreText", kCenter, {0, 115}, {220, 50});
  back_plate(score);
  score.add<tl::Text>().font_size = 40;
  score.set_active(false);
  g.ScoreText = &score;

  h.crosshair = &image(s, ui, "CrossHair", kCenter, {}, {48, 48}, Color::white(), "crosshair");
  h.crosshair->raycast_target = false;
  g.CrossHair_Image = &h.crosshair->object();
  h.distance_text = &text(s, ui, "DistanceText", kCenter, {150, -40}, {110, 34}, "", 24);
  back_plate(h.distance_text->object());
  h.zone_text = &text(s, ui, "BodyDetectionText", kCenter, {150, -75}, {130, 34}, "", 24, kGold);
  back_plate(h.zone_text->object());
  h.zoom_slider = &zoom_slider(s, ui);

  tl::Object& failed = widget(s, ui, "failedText", kCenter, {0, -160}, {900, 60});
  back_plate(failed);
  auto& ft = failed.add<tl::Text>();
  ft.font_size = 34;
  ft.color = Color::red();
  failed.set_active(false);
  g.failedText = &ft;

  tl::Object& timeup = widget(s, ui, "Timeup", kCenter, {0, 40}, {400, 100});
  back_plate(timeup);
  auto& tt = timeup.add<tl::Text>();
  tt.text = "TIME UP";
  tt.font_size = 72;
  tt.bold = true;
  tt.color = Color::red();
  timeup.set_active(false);
  timer.Timeup = &timeup;

  tl::Object& frame = widget(s, ui, "HealthBarFrame", kTopLeft, {105, -124}, {210, 18});
  frame.add<tl::Image>().color = {0, 0, 0, 0.7f};
  h.health_bar = &image(s, frame, "HealthBar", kCenter, {}, {204, 12}, {0.85f, 0.1f, 0.1f, 1});
  h.health_bar->image_type = tl::ImageType::Filled;
  frame.set_active(false);

  // Pause, thermal vision and the mini map appear when play starts.
  tl::Object& controls = s.create("Controls", &ui);
  controls.add<tl::RectTransform>().stretch();
  controls.set_active(false);
  g.controls = &controls;
  icon_button(s, controls, "PauseBtn", kTopRight, {-50, -50}, ui_icon::kPause, "", g, "OnTapPause");
  tl::Button& thermal = icon_button(s, controls, "InfraredBtn", kTopLeft, {50, -355}, ui_icon::kThermal, "THERMAL", lh,
                                    "Infra_Active");
  // The binding icon_button has just added is at the back. The path repeats the names of the
  // objects made here, from Canvas down; rename one of them and this must follow, or the handler
  // is given a path that leads nowhere.
  thermal.on_click.bindings.back().arg = std::string("Canvas/GamePlayUI/Controls/InfraredBtn");
  auto& hint = thermal.object().add<tl::Animator>();
  hint.set_enabled(false);
  h.thermal_button = &thermal;
  tl::Object& gauge_frame = widget(s, controls, "InfraredGauge", kTopLeft, {50, -413}, {100, 12});
  gauge_frame.add<tl::Image>().color = {0, 0, 0, 0.7f};
  gauge_frame.get<tl::Image>()->raycast_target = false;
  auto& gauge_hint = gauge_frame.add<tl::Animator>();
  gauge_hint.set_enabled(false);
  h.thermal_gauge = &image(s, gauge_frame, "Fill", kCenter, {}, {96, 8}, {1, 0.45f, 0.1f, 1});
  h.thermal_gauge->image_type = tl::ImageType::Filled;
  h.thermal_gauge->set_fill_amount(0);

  tl::Object& map = widget(s, ui, "MiniMap", kTopLeft, {105, -222}, {170, 170});
  auto& map_img = map.add<tl::Image>();
  map_img.color = kBacking;
  map_img.raycast_target = false;
  map_img.sprite = "minimap";
  // At 80 high and raised by 40, the cone has its lower edge at the map's centre, so it opens out
  // from the player's dot.
  tl::Image& cone = image(s, map, "ViewCone", kCenter, {0, 40}, {120, 80}, {1, 1, 1, 0.28f}, "view_cone");
  cone.raycast_target = false;
  image(s, map, "PlayerDot", kCenter, {}, {14, 14}, {0.3f, 0.85f, 1, 1}, "circle").raycast_target = false;
  map.add<HudMiniMap>();
  map.set_active(false);
  g.mini_map = &map;
  // Must sit on GamePlayUI itself, since it folds that object's direct children; a read-out nested
  // deeper goes with its parent, and one placed elsewhere on the canvas is not folded.
  ui.add<KillCamHud>();

  tl::Object& blood = panel(s, canvas, "BloodImage", {0.7f, 0, 0, 0.35f}, false);
  blood.get<tl::Image>()->sprite = "blood";
  blood.get<tl::Image>()->raycast_target = false;
  g.BloodImage = &blood;

  // ---- briefing
  // The level's animal stands in a frame on the briefing and on the win panel.
  int level = Global_Scripts::CurrLevelIndex;
  TrophyView& trophy = build_trophy_stage(s, level_row(level).target);
  tl::Object& obj = panel(s, canvas, "ObjectivePanel", kPanel, false);
  g.ObjectivePanel = &obj;
  trophy_frame(s, obj, trophy, {-200, 150}, {380, 200});
  title(s, obj, "MISSION", 285);
  g.AnimalNameText = &text(s, obj, "AnimalNameText", kCenter, {230, 200}, {360, 50}, "", 36, kGold);
  g.AnimalWeightText = &text(s, obj, "AnimalWeightText", kCenter, {230, 160}, {360, 40}, "", 28);
  g.ObjTimerText = &labelled(s, obj, "ObjTimerText", kCenter, {230, 95}, "TIME", "0");
  g.ObjTimerSlider = &slider(s, obj, "ObjTimerSlider", kCenter, {230, 62}, {260, 14}, 30);
  tl::Object& dlg = widget(s, obj, "DlgBar", kCenter, {0, -30}, {900, 120});
  dlg.add<tl::Image>().color = {0, 0, 0, 0.5f};
  tl::Text& typed = text(s, dlg, "DlgBar_Text", kCenter, {}, {860, 110}, "", 36);
  typed.bold = true;
  auto& typing = obj.add<TypingText>();
  typing.DlgBar_Text = &typed;
  typing.AnimalTexts = briefing_animal_texts();
  tl::Button& claim = button(s, obj, "ClaimBtn", kCenter, {0, -200}, {260, 100}, "PLAY", g, "ClaimBtn");
  claim.object().set_active(false);
  typing.ClaimBtn = &claim.object();
  h.claim_button = &claim;

  // The hunting ground's own evening behind the loading text, and a tip for the hunt.
  tl::Object& gp_loading = panel(s, canvas, "GPLoadingPanel", {0.6f, 0.6f, 0.65f, 1}, true);
  gp_loading.get<tl::Image>()->sprite = Game_Handler::Snow ? "snow_dusk" : "forest_dusk";
  g.GPLoadingPanel = &gp_loading;
  image(s, gp_loading, "Backing", kCenter, {0, 10}, {900, 220}, {0, 0, 0, 0.6f}).raycast_target = false;
  title(s, gp_loading, "TIMBERLINE", 60);
  text(s, gp_loading, "LoadingHint", kCenter, {0, -10}, {800, 50}, "LOADING THE HUNTING GROUND...", 30);
  text(s, gp_loading, "Tip", kCenter, {0, -60}, {860, 40},
       Game_Handler::Snow ? "Snow muffles your steps: walk, and the herd stays calm." : "Hold your breath before the shot: the scope steadies.",
       22, kGold);

  // ---- pause
  tl::Object& paused = panel(s, canvas, "PausedPanel", kPanel, false);
  g.pausedPanel = &paused;
  title(s, paused, "PAUSED", 200);
  button(s, paused, "ResumeBtn", kCenter, {0, 70}, {300, 100}, "RESUME", g, "OnTapResume");
  button(s, paused, "RestartBtn", kCenter, {0, -45}, {300, 100}, "RESTART", g, "OnTapRestart");
  button(s, paused, "HomeBtn", kCenter, {0, -160}, {300, 100}, "HOME", g, "OnTapHome");
  add_pause_settings(s, canvas, paused);

  // ---- win
  tl::Object& win = panel(s, canvas, "SuccessPanel", kPanel, false);
  g.successPanel = &win;
  trophy_frame(s, win, trophy, {-220, 20}, {340, 180});
  title(s, win, "LEVEL COMPLETE", 270);
  for (int i = 0; i < 3; ++i) {
    // The stars stand at x = -130, 0 and 130. Each is a gold star over a dim one at the same
    // place, so a star not earned still shows its slot. SuccessStars is filled from left to right,
    // so showing its first two entries lights the left and middle stars.
    Vec2 at{-130.0f + 130.0f * static_cast<float>(i), 170};
    image(s, win, "StarSlot" + std::to_string(i + 1), kCenter, at, {100, 100}, kDim, "star");
    tl::Image& star = image(s, win, "Star" + std::to_string(i + 1), kCenter, at, {100, 100}, kGold, "star");
    star.object().set_active(false);
    g.SuccessStars.emplace_back(&star.object());
  }
  g.SuccessAnimalNameText = &text(s, win, "SuccessAnimalNameText", kCenter, {-220, -92}, {340, 40}, "", 30, kGold);
  g.SuccessAnimalWeightText = &text(s, win, "SuccessAnimalWeightText", kCenter, {-220, -122}, {340, 26}, "", 22);
  g.SuccessObjTimerText = &labelled(s, win, "SuccessObjTimerText", kCenter, {230, 50}, "TIME", "0");
  g.SuccessObjTimerSlider = &slider(s, win, "SuccessObjTimerSlider", kCenter, {230, 16}, {260, 14}, 30);
  text(s, win, "ScoreCaption", kCenter, {230, -30}, {300, 30}, "SCORE", 22, {0.8f, 0.8f, 0.8f, 1});
  g.SocreText = &text(s, win, "SocreText", kCenter, {230, -70}, {360, 60}, "0$", 48, kGold);
  button(s, win, "NextBtn", kCenter, {220, -190}, {200, 100}, "NEXT", g, "OnTapNext");
  button(s, win, "RestartBtn", kCenter, {0, -190}, {200, 100}, "RESTART", g, "OnTapRestart_Success");
  button(s, win, "HomeBtn", kCenter, {-220, -190}, {200, 100}, "HOME", g, "OnTapHome");
  button(s, win, "RewardVideoBtn", kBottomRight, {-194, 66}, {260, 100}, "+200 COINS", g, "RewardVideoBtn");

  // ---- loss
  tl::Object& lost = panel(s, canvas, "FailedPanel", kPanel, false);
  g.failedPanel = &lost;
  title(s, lost, "LEVEL FAILED", 200);
  tl::Text& reason = text(s, lost, "FailReason", kCenter, {0, 90}, {900, 50}, "", 36, Color::red());
  // The text is left empty because FailReasonLabel fills it when it is enabled, that is when the
  // panel is shown; by then the clock and the player's health tell the cause.
  reason.object().add<FailReasonLabel>();
  button(s, lost, "RestartBtn", kCenter, {120, -120}, {220, 100}, "RESTART", g, "OnTapRestart");
  button(s, lost, "HomeBtn", kCenter, {-120, -120}, {220, 100}, "HOME", g, "OnTapHome");

  // ---- leaving
  tl::Object& loading = panel(s, canvas, "loadingPanel", kCover, false);
  g.loadingPanel = &loading;
  title(s, loading, "LOADING", 80);
  tl::Object& bar_frame = widget(s, loading, "BarFrame", kCenter, {0, -20}, {700, 30});
  bar_frame.add<tl::Image>().color = {0.2f, 0.2f, 0.2f, 1};
  tl::Image& bar = image(s, bar_frame, "loadingBar", kCenter, {}, {692, 22}, kGold);
  bar.image_type = tl::ImageType::Filled;
  bar.set_fill_amount(0);
  g.loadingBar = &bar.object();
  g.loadingText = &text(s, loading, "loadingText", kCenter, {0, -70}, {300, 50}, "", 30);

  lh.infraimg = h.thermal_gauge;
  return h;
}

TL_DESCRIBE(ToggleLook) {}
TL_DESCRIBE(KillCamHud) {}

void KillCamHud::on_late_frame() {
  tl::Object* sight = sight_.get();
  if (!sight) {
    // The camera is looked up by name and then held by a reference; if it is destroyed the
    // reference reads as null and the search runs again on the next frame.
    sight = engine().find("FPSCamera");
    if (sight) sight_ = sight->ref();
  }
  auto* cam = sight ? sight->get<tl::Camera>() : nullptr;
  // A missing camera or player counts as not watching. If either goes while things are folded,
  // that change brings them back, so the hunt's controls do not stay hidden for want of a camera.
  tl::Object* player = engine().find("Player");
  // The player's own view is off only while a bullet is watched.
  bool watching = cam && !cam->enabled() && player;
  // Runs on every watched frame, ahead of the early return, as the two labels may be switched on
  // again at any time. They are already off when the children are walked below, so hidden_ does
  // not list them and unfolding leaves it to the aim code to show them again.
  if (watching)
    // The aim ray keeps naming what the sight points at; the watched shot needs none of it.
    for (const char* n : {"DistanceText", "BodyDetectionText"})
      if (tl::Object* o = object().find_child(n)) o->set_active(false);
  // Past this line only the two changes are handled: from hunt to watch and back. Folding again on
  // a later watched frame would clear hidden_ while its objects are inactive, and nothing would be
  // left to restore.
  if (watching == folded_) return;
  folded_ = watching;
  if (watching) {
    hidden_.clear();
    for (auto& ch : object().children()) {
      const std::string& n = ch->name;
      // The shot's lines stay; the rifle shows and hides its sights itself.
      bool keep = n == "hitText" || n == "ScoreText" || n == "failedText" || n == "Timeup" || n == "ScopeOverlay" ||
                  n == "CrossHair";
      // Children that are already inactive are passed over and not noted, so something the game
      // had hidden, such as the mini map before play, is not shown by mistake when the watching
      // ends.
      if (keep || !ch->active_self()) continue;
      ch->set_active(false);
      hidden_.push_back(ch->ref());
    }
    return;
  }
  for (auto& o : hidden_)
    if (o) o->set_active(true);
  hidden_.clear();
}

// The toggle is read every frame and not through an event, so the look is right however its state
// was changed. A missing toggle or image ends the method; a missing rim only leaves out the strip.
void ToggleLook::on_late_frame() {
  auto* t = get<tl::Toggle>();
  auto* img = get<tl::Image>();
  if (!t || !img) return;
  img->color = t->is_on() ? on_color : off_color;
  if (tl::Object* rim = object().find_child("Rim"))
    if (auto* r = rim->get<tl::Image>()) r->color = t->is_on() ? kGold : Color{0, 0, 0, 0};
}

// Expects the rig's control panel fresh from its builder and is meant to be called once for it,
// since each call adds a rim and a ToggleLook to the toggles it finds. Controls are found by name,
// and one the rig does not have is skipped.
void dress_touch_controls(tl::Scene& s, tl::Object& controls, tl::Object* look_pad) {
  struct Place {
    const char* name;
    Vec2 anchor, pos, size;
    const char* glyph;
    const char* caption;
  };
  // Two columns at the right: the outer one for the thumb (fire at the bottom), the inner
  // one for the zoom (slider between plus and minus) and the reload.
  const Place places[] = {
      {"FireButton", kBottomRight, {-50, 105}, {100, 210}, ui_icon::kFire, "FIRE"},
      {"ZoomButton", kBottomRight, {-50, 270}, {100, 100}, ui_icon::kScope, "SCOPE"},
      {"BreathToggle", kTopRight, {-50, -270}, {100, 100}, ui_icon::kBreath, "BREATH"},
      {"ZoomStepButton", kTopRight, {-50, -160}, {100, 100}, ui_icon::kZoomStep, "ZOOM"},
      {"ZoomInButton", kTopRight, {-160, -160}, {100, 100}, ui_icon::kZoomIn, ""},
      {"ZoomOutButton", kBottomRight, {-160, 160}, {100, 100}, ui_icon::kZoomOut, ""},
      {"ReloadButton", kBottomRight, {-160, 50}, {100, 100}, ui_icon::kReload, "RELOAD"},
  };
  // Sizes and places fit together at gaps of 10: the fire button, 210 high and centred at 105,
  // covers 0 to 210 from the bottom, and the scope button, 100 high at 270, covers 220 to 320. In
  // the same way the inner column, centred 160 in, covers 110 to 210 from the right edge, which is
  // why the look pad is inset by 222.
  for (const Place& p : places) {
    tl::Object* o = controls.find_child(p.name);
    if (!o) continue;
    if (auto* rt = o->get<tl::RectTransform>()) rt->place(p.anchor, p.pos, p.size);
    if (o->get<tl::Toggle>()) {
      tl::Image& rim = image(s, *o, "Rim", kBottom, {0, 3}, {p.size.x, 6}, {0, 0, 0, 0});
      rim.raycast_target = false;
      auto& look = o->add<ToggleLook>();
      look.off_color = kBacking;
      look.on_color = {0.35f, 0.22f, 0.03f, 0.85f};
    }
    dress_icon(s, *o, p.glyph, p.caption);
  }
  if (tl::Object* stick = controls.find_child("MoveStick")) {
    // Above the bottom banner's strip.
    stick->get<tl::RectTransform>()->place(kBottomLeft, {100, 166}, {200, 200});
    if (auto* img = stick->get<tl::Image>()) {
      img->color = {0.03f, 0.05f, 0.04f, 0.45f};
      img->sprite = "circle";
    }
    // The thumb is added only if the rig has none under that name, and takes no raycasts so that a
    // touch on it reaches the stick.
    if (!stick->find_child("Thumb")) image(s, *stick, "Thumb", kCenter, {}, {80, 80}, {1, 1, 1, 0.5f}, "circle").raycast_target = false;
  }
  // The look pad takes the middle, between the columns, below the top band (left to the
  // buttons that come and go there and to the top banner) and above the bottom banner.
  if (look_pad)
    if (auto* rt = look_pad->get<tl::RectTransform>()) rt->stretch(222, 176, 222, 60);
}
