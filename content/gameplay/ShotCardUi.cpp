/*
 * Lays out three groups of objects and wires them to one ShotCard component: the offer button, the
 * card panel with its two plots and column of figures, and the replay strip with its 3D rig. No
 * shot data is computed here; the value texts are created blank and the widgets stored in the
 * component's fields. The buttons reach the component by method name.
 */
#include "content/gameplay/ShotCardUi.h"

#include "content/common/ArtMesh.h"
#include "content/gameplay/GameplayUi.h"
#include "hud/ShotCard.h"

using namespace gui;
using tl::Color;
using tl::Vec2;

namespace {

constexpr Color kPanel{0.03f, 0.05f, 0.04f, 0.9f};
constexpr Color kGold{1, 0.8f, 0.25f, 1};
constexpr Color kGrey{0.75f, 0.78f, 0.75f, 1};
constexpr Color kPlot{0, 0, 0, 0.45f};
constexpr int kDots = 56;

// Gives back the parts of one plot. The bore line, outline, strike mark and dots are anchored to
// the frame's bottom left, so their positions count from that corner.
ShotPlot build_plot(tl::Scene& s, tl::Object& card, const std::string& name, const std::string& caption, Vec2 at,
                    Vec2 size) {
  ShotPlot p;
  // The caption sits just above the frame: the side view, centred at 150 and 210 high, gets it at
  // 150 + 105 + 16 = 271.
  text(s, card, name + "Caption", kCenter, at + Vec2{0, size.y / 2 + 16}, {size.x, 26}, caption, 20, kGrey);
  tl::Image& frame = image(s, card, name, kCenter, at, size, kPlot);
  tl::Object& f = frame.object();
  p.frame = &f;
  p.bore = image(s, f, "Bore", kBottomLeft, {}, {size.x, 2}, {1, 1, 1, 0.35f}).object().ref();
  p.outline = image(s, f, "Animal", kBottomLeft, {}, {10, 10}, {0.85f, 0.45f, 0.2f, 0.8f}).object().ref();
  p.strike = image(s, f, "Strike", kBottomLeft, {}, {12, 12}, {1, 0.2f, 0.15f, 1}).object().ref();
  // The dots are made once as a fixed pool, in index order.
  for (int i = 0; i < kDots; ++i)
    p.dots.push_back(image(s, f, "Dot" + std::to_string(i), kBottomLeft, {}, {6, 6}, kGold).object().ref());
  p.far_label = &text(s, f, "FarLabel", kBottomRight, {-60, 12}, {120, 22}, "", 18, kGrey);
  p.span_label = &text(s, f, "SpanLabel", kTopLeft, {160, -14}, {300, 22}, "", 18, kGrey);
  p.span_label->alignment = tl::TextAnchor::MiddleLeft;
  text(s, f, "MuzzleLabel", kBottomLeft, {40, 12}, {80, 22}, "MUZZLE", 16, kGrey);
  return p;
}

// One row of the column. The caption covers x 90 to 290 and the value 300 to 440, so they do not
// overlap; only the value is returned, as the caption stays fixed.
tl::Text& figure(tl::Scene& s, tl::Object& card, const std::string& name, const std::string& caption, float y) {
  text(s, card, name + "Caption", kCenter, {190, y}, {200, 34}, caption, 18, kGrey).alignment = tl::TextAnchor::MiddleLeft;
  tl::Text& t = text(s, card, name, kCenter, {370, y}, {140, 34}, "", 24);
  t.alignment = tl::TextAnchor::MiddleRight;
  return t;
}

}  // namespace

ShotCard& build_shot_card(tl::Scene& s, const GameplayHud& hud) {
  tl::Object& host = s.create("ShotCard");
  ShotCard& card = host.add<ShotCard>();

  // The offer sits beside the thermal button in the left column, clear of the lens.
  tl::Button& open = button(s, *hud.play_ui, "ShotCardBtn", kTopLeft, {160, -355}, {100, 100}, "SHOT CARD", card, "OpenShotCard");
  dress_icon(s, open.object(), "\uf080", "CARD");
  open.object().set_active(false);
  card.OpenButton = &open.object();

  tl::Object& panel = gui::panel(s, *hud.canvas, "ShotCardPanel", kPanel, false);
  card.Card = &panel;
  tl::Text& title = text(s, panel, "Title", kCenter, {0, 318}, {600, 48}, "SHOT CARD", 40, kGold);
  title.bold = true;
  card.Side = build_plot(s, panel, "SideView", "SIDE VIEW: DROP OVER DISTANCE", {-190, 150}, {520, 210});
  // The caption of this plot lands at y 1, in the gap between its own frame's upper edge at -15
  // and the side view's lower edge at 45.
  card.Top = build_plot(s, panel, "TopView", "TOP VIEW: DRIFT OVER DISTANCE", {-190, -100}, {520, 170});
  // Rows step down by 44, which leaves 10 between rows 34 high.
  card.Distance = &figure(s, panel, "Distance", "DISTANCE", 230);
  card.FlightTime = &figure(s, panel, "FlightTime", "TIME OF FLIGHT", 186);
  card.Speed = &figure(s, panel, "Speed", "SPEED AT STRIKE", 142);
  card.Energy = &figure(s, panel, "Energy", "ENERGY AT STRIKE", 98);
  card.Drop = &figure(s, panel, "Drop", "DROP AT STRIKE", 54);
  text(s, panel, "ZonesCaption", kCenter, {290, 0}, {320, 30}, "ZONES CROSSED", 20, kGrey);
  card.Zones = &text(s, panel, "Zones", kCenter, {290, -36}, {320, 34}, "", 22, kGold);
  card.Verdict = &text(s, panel, "Verdict", kCenter, {0, -226}, {900, 60}, "", 22, kGold);
  button(s, panel, "ReplayBtn", kCenter, {60, -304}, {220, 100}, "REPLAY", card, "ReplayShot");
  button(s, panel, "CloseBtn", kCenter, {300, -304}, {220, 100}, "CLOSE", card, "CloseShotCard");

  // The replay: a strip over the world view and a camera beside the path.
  // At the top, between the columns of controls, under the top banner.
  tl::Object& strip = widget(s, *hud.canvas, "ShotReplayUi", kTop, {0, -116}, {460, 112});
  strip.add<tl::Image>().color = {0, 0, 0, 0.5f};
  // The 40 is plain text, not read from the replay, so the two have to be kept in step.
  text(s, strip, "Label", kCenter, {-100, 0}, {240, 90}, "REPLAY, 40 TIMES SLOWER", 22, kGold);
  button(s, strip, "BackBtn", kCenter, {130, 0}, {180, 100}, "BACK", card, "StopReplay");
  strip.set_active(false);
  card.ReplayUi = &strip;

  tl::Object& rig = s.create("ShotReplay");
  tl::Object& eye = s.create("ReplayCamera", &rig);
  auto& cam = eye.add<tl::Camera>();
  cam.field_of_view = 50;
  cam.near_clip = 0.05f;
  cam.far_clip = 2500;
  cam.depth = 20;
  card.ReplayCamera = &cam;
  tl::Object& marker = s.create("ReplayBullet", &rig);
  auto& mr = marker.add<tl::MeshRenderer>();
  // The colour is in the mesh itself, so the material stays white.
  mr.mesh = art::MeshBuilder().sphere({{}, {}, {0.12f, 0.12f, 0.12f}}, {1, 0.85f, 0.3f, 1}).build();
  mr.set_material(tl::make_material("ReplayBullet", Color::white()));
  mr.cast_shadows = false;
  card.ReplayMarker = &marker;
  tl::Object& line = s.create("ReplayPath", &rig);
  auto& lr = line.add<tl::LineRenderer>();
  lr.width = 0.03f;
  lr.color = {1, 0.8f, 0.25f, 0.9f};
  card.ReplayLine = &lr;
  // Camera, marker and line are children of the rig, so this one switch hides all three.
  rig.set_active(false);
  card.ReplayRig = &rig;
  return card;
}
