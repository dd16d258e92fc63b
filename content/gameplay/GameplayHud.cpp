#include "content/gameplay/GameplayHud.h"

#include "content/gameplay/GameplayHooks.h"
#include "content/gameplay/GameplayUi.h"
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
}  // namespace

GameplayHud build_gameplay_hud(tl::Scene& s, GamePlay_GUI_Handler& g, LevelsHandler& lh, Timer& timer) {
  GameplayHud h;
  tl::Object& canvas = s.create("Canvas");
  canvas.add<tl::RectTransform>();
  canvas.add<tl::Canvas>();
  h.canvas = &canvas;

  // ---- in play
  tl::Object& ui = s.create("GamePlayUI", &canvas);
  ui.add<tl::RectTransform>().stretch();
  h.play_ui = &ui;
  g.GamePlayUI = &ui;

  tl::Object& top = widget(s, ui, "TopBar", kTop, {0, -40}, {1280, 80});
  image(s, top, "Backdrop", kCenter, {}, {1280, 80}, {0, 0, 0, 0.35f});
  g.HuntedAnimal = &text(s, top, "HuntedAnimal", kLeft, {200, 0}, {200, 50}, "0/1", 34);
  text(s, top, "HuntedCaption", kLeft, {90, 0}, {140, 40}, "KILLS", 22, kGold);
  int level = Global_Scripts::CurrLevelIndex;
  float limit = level >= 0 && level < static_cast<int>(lh.TimeCount.size()) ? lh.TimeCount[level] : timer.time;
  timer.timerText = &text(s, top, "TimerText", kCenter, {0, 0}, {220, 56}, Timer::clock_text(limit), 40);
  g.PTSText = &text(s, top, "PTSText", kRight, {-160, 0}, {260, 50}, "0 PTS", 32, kGold);

  g.ZoomText = &text(s, ui, "ZoomText", kTopRight, {-150, -120}, {110, 40}, "1X", 28);
  tl::Object& hit = widget(s, ui, "hitText", kCenter, {0, 170}, {700, 70});
  auto& ht = hit.add<tl::Text>();
  ht.font_size = 54;
  ht.bold = true;
  ht.color = kGold;
  hit.set_active(false);
  g.hitText = &hit;
  tl::Object& score = widget(s, ui, "ScoreText", kCenter, {0, 115}, {400, 50});
  score.add<tl::Text>().font_size = 40;
  score.set_active(false);
  g.ScoreText = &score;

  h.crosshair = &image(s, ui, "CrossHair", kCenter, {}, {48, 48}, Color::white(), "crosshair");
  g.CrossHair_Image = &h.crosshair->object();
  h.scope = &image(s, ui, "ScopeOverlay", kCenter, {}, {720, 720}, Color::white(), "scope");
  h.scope->object().set_active(false);
  h.distance_text = &text(s, ui, "DistanceText", kCenter, {150, -40}, {160, 36}, "", 24);
  h.zone_text = &text(s, ui, "BodyDetectionText", kCenter, {150, -75}, {200, 36}, "", 24, kGold);
  h.zoom_slider = &slider(s, ui, "ZoomSlider", kRight, {-70, -40}, {36, 300}, 3);
  h.zoom_slider->whole_numbers = true;
  h.zoom_slider->interactable = true;

  tl::Object& failed = widget(s, ui, "failedText", kCenter, {0, -160}, {900, 60});
  auto& ft = failed.add<tl::Text>();
  ft.font_size = 34;
  ft.color = Color::red();
  failed.set_active(false);
  g.failedText = &ft;

  tl::Object& timeup = widget(s, ui, "Timeup", kCenter, {0, 40}, {600, 100});
  auto& tt = timeup.add<tl::Text>();
  tt.text = "TIME UP";
  tt.font_size = 72;
  tt.bold = true;
  tt.color = Color::red();
  timeup.set_active(false);
  timer.Timeup = &timeup;

  tl::Object& frame = widget(s, ui, "HealthBarFrame", kTopLeft, {170, -110}, {260, 22});
  frame.add<tl::Image>().color = {0, 0, 0, 0.6f};
  h.health_bar = &image(s, frame, "HealthBar", kCenter, {}, {252, 16}, {0.85f, 0.1f, 0.1f, 1});
  h.health_bar->image_type = tl::ImageType::Filled;
  frame.set_active(false);

  // Pause, thermal vision and the mini map appear when play starts.
  tl::Object& controls = widget(s, ui, "Controls", kCenter, {}, {1280, 720});
  controls.set_active(false);
  g.controls = &controls;
  button(s, controls, "PauseBtn", kTopRight, {-50, -120}, {70, 70}, "II", g, "OnTapPause");
  tl::Button& thermal = button(s, controls, "InfraredBtn", kTopLeft, {110, -335}, {180, 56}, "THERMAL", lh, "Infra_Active");
  thermal.on_click.bindings.back().arg = std::string("Canvas/GamePlayUI/Controls/InfraredBtn");
  auto& hint = thermal.object().add<tl::Animator>();
  hint.set_enabled(false);
  h.thermal_button = &thermal;
  tl::Object& gauge_frame = widget(s, controls, "InfraredGauge", kTopLeft, {110, -375}, {180, 14});
  gauge_frame.add<tl::Image>().color = {0, 0, 0, 0.6f};
  auto& gauge_hint = gauge_frame.add<tl::Animator>();
  gauge_hint.set_enabled(false);
  h.thermal_gauge = &image(s, gauge_frame, "Fill", kCenter, {}, {176, 10}, {1, 0.45f, 0.1f, 1});
  h.thermal_gauge->image_type = tl::ImageType::Filled;
  h.thermal_gauge->set_fill_amount(0);

  tl::Object& map = widget(s, ui, "MiniMap", kTopLeft, {100, -210}, {160, 160});
  map.add<tl::Image>().color = {0.1f, 0.2f, 0.12f, 0.7f};
  image(s, map, "PlayerDot", kCenter, {}, {10, 10}, {1, 1, 1, 1});
  map.set_active(false);
  g.mini_map = &map;

  tl::Object& blood = panel(s, canvas, "BloodImage", {0.7f, 0, 0, 0.35f}, false);
  blood.get<tl::Image>()->sprite = "blood";
  g.BloodImage = &blood;

  // ---- briefing
  tl::Object& obj = panel(s, canvas, "ObjectivePanel", kPanel, false);
  g.ObjectivePanel = &obj;
  title(s, obj, "MISSION");
  g.AnimalNameText = &text(s, obj, "AnimalNameText", kCenter, {-260, 150}, {420, 50}, "", 36, kGold);
  g.AnimalWeightText = &text(s, obj, "AnimalWeightText", kCenter, {-260, 105}, {420, 40}, "", 28);
  g.ObjTimerText = &labelled(s, obj, "ObjTimerText", kCenter, {260, 130}, "TIME", "0");
  g.ObjTimerSlider = &slider(s, obj, "ObjTimerSlider", kCenter, {260, 90}, {260, 14}, 30);
  tl::Object& dlg = widget(s, obj, "DlgBar", kCenter, {0, -20}, {1000, 130});
  dlg.add<tl::Image>().color = {0, 0, 0, 0.5f};
  tl::Text& typed = text(s, dlg, "DlgBar_Text", kCenter, {}, {960, 110}, "", 40);
  typed.bold = true;
  auto& typing = obj.add<TypingText>();
  typing.DlgBar_Text = &typed;
  tl::Button& claim = button(s, obj, "ClaimBtn", kCenter, {0, -200}, {260, 80}, "PLAY", g, "ClaimBtn");
  claim.object().set_active(false);
  typing.ClaimBtn = &claim.object();
  h.claim_button = &claim;

  tl::Object& gp_loading = panel(s, canvas, "GPLoadingPanel", kCover, true);
  g.GPLoadingPanel = &gp_loading;
  title(s, gp_loading, "TIMBERLINE", 60);
  text(s, gp_loading, "LoadingHint", kCenter, {0, -30}, {800, 50}, "LOADING THE HUNTING GROUND...", 30);

  // ---- pause
  tl::Object& paused = panel(s, canvas, "PausedPanel", kPanel, false);
  g.pausedPanel = &paused;
  title(s, paused, "PAUSED", 160);
  button(s, paused, "ResumeBtn", kCenter, {0, 40}, {300, 80}, "RESUME", g, "OnTapResume");
  button(s, paused, "RestartBtn", kCenter, {0, -60}, {300, 80}, "RESTART", g, "OnTapRestart");
  button(s, paused, "HomeBtn", kCenter, {0, -160}, {300, 80}, "HOME", g, "OnTapHome");

  // ---- win
  tl::Object& win = panel(s, canvas, "SuccessPanel", kPanel, false);
  g.successPanel = &win;
  title(s, win, "LEVEL COMPLETE", 270);
  for (int i = 0; i < 3; ++i) {
    Vec2 at{-130.0f + 130.0f * static_cast<float>(i), 170};
    image(s, win, "StarSlot" + std::to_string(i + 1), kCenter, at, {100, 100}, kDim, "star");
    tl::Image& star = image(s, win, "Star" + std::to_string(i + 1), kCenter, at, {100, 100}, kGold, "star");
    star.object().set_active(false);
    g.SuccessStars.emplace_back(&star.object());
  }
  g.SuccessAnimalNameText = &text(s, win, "SuccessAnimalNameText", kCenter, {-250, 60}, {420, 50}, "", 34, kGold);
  g.SuccessAnimalWeightText = &text(s, win, "SuccessAnimalWeightText", kCenter, {-250, 15}, {420, 40}, "", 28);
  g.SuccessObjTimerText = &labelled(s, win, "SuccessObjTimerText", kCenter, {250, 40}, "TIME", "0");
  g.SuccessObjTimerSlider = &slider(s, win, "SuccessObjTimerSlider", kCenter, {250, 0}, {260, 14}, 30);
  text(s, win, "ScoreCaption", kCenter, {0, -50}, {300, 30}, "SCORE", 22, {0.8f, 0.8f, 0.8f, 1});
  g.SocreText = &text(s, win, "SocreText", kCenter, {0, -90}, {400, 60}, "0$", 48, kGold);
  button(s, win, "NextBtn", kCenter, {220, -220}, {200, 76}, "NEXT", g, "OnTapNext");
  button(s, win, "RestartBtn", kCenter, {0, -220}, {200, 76}, "RESTART", g, "OnTapRestart_Success");
  button(s, win, "HomeBtn", kCenter, {-220, -220}, {200, 76}, "HOME", g, "OnTapHome");
  button(s, win, "RewardVideoBtn", kBottomRight, {-150, 60}, {240, 60}, "+200 COINS", g, "RewardVideoBtn");

  // ---- loss
  tl::Object& lost = panel(s, canvas, "FailedPanel", kPanel, false);
  g.failedPanel = &lost;
  title(s, lost, "LEVEL FAILED", 200);
  tl::Text& reason = text(s, lost, "FailReason", kCenter, {0, 90}, {900, 50}, "", 36, Color::red());
  reason.object().add<FailReasonLabel>();
  button(s, lost, "RestartBtn", kCenter, {120, -120}, {220, 80}, "RESTART", g, "OnTapRestart");
  button(s, lost, "HomeBtn", kCenter, {-120, -120}, {220, 80}, "HOME", g, "OnTapHome");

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
