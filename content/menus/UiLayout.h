#pragma once
// The one layout every canvas of the game follows, HUD and menus alike.
//
// Every canvas is 720 units tall and as wide as the screen's shape (1280 at 16:9, 960 at
// 4:3, 1680 at 21:9), so a unit is the same share of the screen's height everywhere and a
// finger-sized control stays finger-sized. Widgets hang from the corners and edges of a
// safe area that keeps them off rounded corners and camera notches.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/core/Ui.h"

// Icon glyphs of the icon font, drawn through the text path like any label.
namespace ui_icon {
inline constexpr const char* kPause = "\uf04c";
inline constexpr const char* kReload = "\uf021";
inline constexpr const char* kScope = "\uf05b";
inline constexpr const char* kZoomStep = "\uf00e";
inline constexpr const char* kZoomIn = "\uf067";
inline constexpr const char* kZoomOut = "\uf068";
inline constexpr const char* kThermal = "\uf06d";
inline constexpr const char* kBreath = "\uf21e";
inline constexpr const char* kFire = "\uf140";
inline constexpr const char* kLock = "\uf023";
inline constexpr const char* kStar = "\uf005";
inline constexpr const char* kBack = "\uf053";
inline constexpr const char* kNext = "\uf054";
inline constexpr const char* kHome = "\uf015";
inline constexpr const char* kRestart = "\uf01e";
inline constexpr const char* kPlay = "\uf04b";
}  // namespace ui_icon

namespace ui_layout {

inline constexpr float kRefHeight = 720;

// Canvas width in units for a screen of this many pixels.
float ref_width(float screen_w, float screen_h);

// The smallest side of anything a finger presses: 9 mm on a phone of 400 dots per inch whose
// short side is 1080 dots (142 dots), as a share of the 720 units of the canvas's height.
inline constexpr float kTouchMin = 9.0f / 25.4f * 400.0f / 1080.0f * kRefHeight;  // 94.5

// Margins of the safe area in units. Long phones (wider than 2:1) hide a notch or a camera
// hole behind one side, so both sides keep clear of it.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;
};
Insets safe_insets(float screen_w, float screen_h);

// Makes a canvas follow the layout above.
void fit_canvas(tl::Canvas& c);

// Keeps its object's rectangle inside the safe area of the current screen.
class SafeArea : public tl::Behaviour {
  TL_COMPONENT(SafeArea, tl::Behaviour)
 public:
  void on_enabled() override { apply(); }
  void on_late_frame() override { apply(); }
  void apply();
};

// The sight picture: the lens circle, centred, as large as the screen's height allows while
// the side bands keep the width of a column of controls each. Units of the canvas.
inline constexpr float kScopeBand = 230;
float scope_lens_diameter(float ref_w, float ref_h = kRefHeight);
// The lens in screen pixels for a screen of this size.
tl::UiRect scope_lens_rect(float screen_w, float screen_h);

// On the scope overlay (a full-screen object): keeps its "Lens" child on the lens circle (and
// any "Mask" children covering the rest of the screen), so nothing of the world shows beyond
// the ring whatever the screen's shape.
//
// While it shows, the player's sight cameras draw only the lens's square: the world beyond
// the ring is never drawn at all, so the black there costs nothing.
class ScopeFrame : public tl::Behaviour {
  TL_COMPONENT(ScopeFrame, tl::Behaviour)
 public:
  void on_enabled() override { apply(); }
  void on_late_frame() override { apply(); }
  void on_disabled() override;
  void apply();

 private:
  void frame_cameras(float x, float y, float w, float h);
  std::vector<tl::Ref<tl::Camera>> framed_;
};

}  // namespace ui_layout
