/*
 * Derives margins, lens size and camera viewports from the screen's pixel size. SafeArea and
 * ScopeFrame apply them when enabled and again on each late frame, so a resized screen is
 * followed. ScopeFrame also narrows the sight cameras and remembers them in framed_, from which
 * on_disabled gives them the full screen back.
 */
#include "content/menus/UiLayout.h"

#include <algorithm>

namespace ui_layout {

TL_DESCRIBE(SafeArea) {}
TL_DESCRIBE(ScopeFrame) {}

namespace {
constexpr float kEdge = 16;   // every screen: off the bezel
constexpr float kNotch = 44;  // long phones: clear of the camera at either side

// At least 1 pixel each way, so the divisions by these sizes stay defined.
tl::Vec2 screen_size(const tl::Engine& e) {
  return {static_cast<float>(std::max(e.screen.width, 1)), static_cast<float>(std::max(e.screen.height, 1))};
}
}  // namespace

float ref_width(float screen_w, float screen_h) { return screen_h > 0 ? kRefHeight * screen_w / screen_h : 0; }

Insets safe_insets(float screen_w, float screen_h) {
  Insets in{kEdge, kEdge, kEdge, kEdge};
  // Strictly wider than 2:1: 2400 x 1080 gets 60 units at either side, while 2000 x 1000 keeps 16.
  if (screen_h > 0 && screen_w / screen_h > 2.0f) in.left = in.right = kEdge + kNotch;
  return in;
}

void fit_canvas(tl::Canvas& c) {
  c.reference_resolution = {1280, kRefHeight};
  c.match_width_or_height = 1;
}

void SafeArea::apply() {
  auto* rt = get<tl::RectTransform>();
  if (!rt) return;
  tl::Vec2 sz = screen_size(engine());
  Insets in = safe_insets(sz.x, sz.y);
  rt->stretch(in.left, in.top, in.right, in.bottom);
}

// The tighter side wins: a canvas 1280 wide allows min(712, 820) = 712, one 960 wide allows
// min(712, 500) = 500. Below 460 units the result is 0, not negative.
float scope_lens_diameter(float ref_w, float ref_h) { return std::max(0.0f, std::min(ref_h - 8, ref_w - 2 * kScopeBand)); }

tl::UiRect scope_lens_rect(float screen_w, float screen_h) {
  float scale = screen_h / kRefHeight;
  float d = scope_lens_diameter(ref_width(screen_w, screen_h)) * scale;
  return {(screen_w - d) / 2, (screen_h - d) / 2, d, d};
}

void ScopeFrame::apply() {
  tl::Vec2 sz = screen_size(engine());
  const float d = scope_lens_diameter(ref_width(sz.x, sz.y));
  const float half = d / 2;
  // Under a safe area the overlay still reaches the screen's edges.
  if (auto* rt = get<tl::RectTransform>()) {
    Insets in;
    if (object().parent() && object().parent()->get<SafeArea>()) in = safe_insets(sz.x, sz.y);
    // Negative margins undo exactly what the parent's SafeArea took off.
    rt->stretch(-in.left, -in.top, -in.right, -in.bottom);
  }
  auto set = [&](const char* name, tl::Vec2 amin, tl::Vec2 amax, tl::Vec2 pivot, tl::Vec2 size) {
    tl::Object* o = object().find_child(name);
    auto* rt = o ? o->get<tl::RectTransform>() : nullptr;
    if (!rt) return;
    rt->anchor_min = amin;
    rt->anchor_max = amax;
    rt->pivot = pivot;
    rt->anchored_position = {};
    rt->size_delta = size;
  };
  set("Lens", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {d, d});
  const float unit = sz.y / kRefHeight;
  // At 1920 x 1080 the lens is 712 * 1.5 = 1068 pixels, so the viewport is about 0.556 wide and
  // 0.989 high.
  const float vw = std::min(1.0f, d * unit / sz.x), vh = std::min(1.0f, d * unit / sz.y);
  frame_cameras((1 - vw) / 2, (1 - vh) / 2, vw, vh);
  // Left and right bands run the full height; top and bottom close the gaps above and
  // below the lens. Each reaches a pixel into the lens's square, whose corners are black.
  set("MaskLeft", {0, 0}, {0.5f, 1}, {0, 0.5f}, {-half + 1, 0});
  set("MaskRight", {0.5f, 0}, {1, 1}, {1, 0.5f}, {-half + 1, 0});
  set("MaskTop", {0.5f, 0.5f}, {0.5f, 1}, {0.5f, 1}, {d, -half + 1});
  set("MaskBottom", {0.5f, 0}, {0.5f, 0.5f}, {0.5f, 0}, {d, -half + 1});
}

void ScopeFrame::frame_cameras(float x, float y, float w, float h) {
  // Rebuilt on every call, or the list would grow each frame.
  framed_.clear();
  tl::Object* sight = engine().find("FPSCamera");
  if (!sight) return;
  auto frame = [&](tl::Camera* c) {
    if (!c) return;
    c->viewport_x = x;
    c->viewport_y = y;
    c->viewport_w = w;
    c->viewport_h = h;
    framed_.push_back(tl::Ref<tl::Camera>(c));
  };
  frame(sight->get<tl::Camera>());
  // Direct children only; a camera nested deeper keeps its viewport.
  for (auto& ch : sight->children()) frame(ch->get<tl::Camera>());
}

void ScopeFrame::on_disabled() {
  std::vector<tl::Ref<tl::Camera>> cams = framed_;
  for (auto& c : cams)
    if (c) {
      c->viewport_x = c->viewport_y = 0;
      c->viewport_w = c->viewport_h = 1;
    }
  framed_.clear();
}

}  // namespace ui_layout
