#include "content/gameplay/HudTrophy.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/animals/AnimalTemplates.h"
#include "content/gameplay/GameplayUi.h"

TL_DESCRIBE(TrophyView) {}

namespace {
// Far below the hunting ground, where nothing else is ever drawn.
constexpr tl::Vec3 kStage{0, -600, 0};
constexpr float kStageReach = 200;  // the camera's far plane: the stage and nothing else
}  // namespace

TrophyView& build_trophy_stage(tl::Scene& s, AnimalKind kind) {
  tl::Object& stage = s.create("TrophyStage");
  stage.set_position(kStage);
  AnimalBuild b = build_display_animal(s, &stage, kind);
  // Broadside to the lens, turned a little toward it, the way a trophy is shown.
  b.root->local_position = {};
  b.root->local_rotation = tl::Quat::euler(0, 65, 0);
  // A floor of snow-dusted earth and a dark backdrop behind the animal.
  auto floor = std::make_shared<tl::MeshData>(tl::meshgen::box({240, 0.2f, 240}, {0.36f, 0.33f, 0.28f, 1}));
  tl::Object& ground = s.create("Floor", &stage);
  ground.local_position = {0, -0.1f, 0};
  ground.add<tl::MeshRenderer>().mesh = floor;
  auto back = std::make_shared<tl::MeshData>(tl::meshgen::box({240, 120, 0.5f}, {0.42f, 0.46f, 0.5f, 1}));
  tl::Object& wall = s.create("Backdrop", &stage);
  wall.local_position = {0, 40, 60};
  wall.add<tl::MeshRenderer>().mesh = back;

  tl::Object& eye = s.create("TrophyCamera", &stage);
  auto& cam = eye.add<tl::Camera>();
  cam.depth = 30;  // over the world, under the interface
  cam.clear_flags = tl::CameraClear::SolidColor;
  cam.background = {0.16f, 0.19f, 0.2f, 1};
  cam.field_of_view = 30;
  cam.far_clip = kStageReach;
  cam.set_enabled(false);
  auto& view = stage.add<TrophyView>();
  view.animal = b.root->ref();
  return view;
}

namespace {

tl::RectTransform& band(tl::Scene& s, tl::Object& parent, const char* name, tl::Color c) {
  tl::Object& o = s.create(name, &parent);
  auto& rt = o.add<tl::RectTransform>();
  auto& img = o.add<tl::Image>();
  img.color = c;
  img.raycast_target = false;
  return rt;
}

void set(tl::RectTransform& rt, tl::Vec2 amin, tl::Vec2 amax, tl::Vec2 pivot, tl::Vec2 pos, tl::Vec2 size) {
  rt.anchor_min = amin;
  rt.anchor_max = amax;
  rt.pivot = pivot;
  rt.anchored_position = pos;
  rt.size_delta = size;
}

}  // namespace

tl::Object& trophy_frame(tl::Scene& s, tl::Object& panel, TrophyView& view, tl::Vec2 pos, tl::Vec2 size) {
  // The interface draws over every camera, so the panel's shade keeps clear of the picture:
  // the panel itself goes all but clear (it still takes the taps) and four bands of its
  // colour cover the screen around the frame.
  auto* own = panel.get<tl::Image>();
  tl::Color shade = own ? own->color : tl::Color{0, 0, 0, 0.8f};
  if (own) own->color.a = 0.01f;
  const float x0 = pos.x - size.x / 2, x1 = pos.x + size.x / 2, y0 = pos.y - size.y / 2, y1 = pos.y + size.y / 2;
  tl::Object& shades = s.create("TrophyShade", &panel);
  shades.add<tl::RectTransform>().stretch();
  set(band(s, shades, "Left", shade), {0, 0}, {0.5f, 1}, {0, 0.5f}, {}, {x0, 0});
  set(band(s, shades, "Right", shade), {0.5f, 0}, {1, 1}, {1, 0.5f}, {}, {-x1, 0});
  set(band(s, shades, "Top", shade), {0.5f, 0.5f}, {0.5f, 1}, {0.5f, 1}, {pos.x, 0}, {size.x, -y1});
  set(band(s, shades, "Bottom", shade), {0.5f, 0}, {0.5f, 0.5f}, {0.5f, 0}, {pos.x, 0}, {size.x, y0});

  tl::Object& frame = gui::widget(s, panel, "TrophyFrame", gui::kCenter, pos, size);
  const tl::Color gold{1, 0.8f, 0.25f, 0.95f};
  const float t = 4;
  gui::image(s, frame, "RimTop", gui::kTop, {0, t / 2}, {size.x + 2 * t, t}, gold).raycast_target = false;
  gui::image(s, frame, "RimBottom", gui::kBottom, {0, -t / 2}, {size.x + 2 * t, t}, gold).raycast_target = false;
  gui::image(s, frame, "RimLeft", gui::kLeft, {-t / 2, 0}, {t, size.y}, gold).raycast_target = false;
  gui::image(s, frame, "RimRight", gui::kRight, {t / 2, 0}, {t, size.y}, gold).raycast_target = false;
  view.frames.push_back(frame.ref());
  return frame;
}

void TrophyView::on_late_frame() {
  tl::Object* eye = object().find_child("TrophyCamera");
  auto* cam = eye ? eye->get<tl::Camera>() : nullptr;
  if (!cam) return;
  tl::Object* shown = nullptr;
  for (auto& f : frames)
    if (f && f->active_in_hierarchy()) {
      shown = f.get();
      break;
    }
  cam->set_enabled(shown != nullptr);
  if (!shown) return;
  const tl::ScreenState& sc = engine().screen;
  const float w = static_cast<float>(std::max(sc.width, 1)), h = static_cast<float>(std::max(sc.height, 1));
  tl::UiRect r = tl::layout_rect(*shown, w, h);
  cam->viewport_x = r.x / w;
  cam->viewport_w = r.w / w;
  cam->viewport_h = r.h / h;
  cam->viewport_y = 1 - (r.y + r.h) / h;  // the viewport counts from the bottom
  if (framed_ || !animal) return;
  // Frame the animal once its bones have posed it: the whole body, a little room around.
  bool any = false;
  tl::Vec3 lo, hi;
  std::function<void(const tl::Object&)> grow = [&](const tl::Object& o) {
    // The mesh's own points where it stands (its renderer's bounds are a loose box).
    if (auto* m = o.get<tl::MeshRenderer>(); m && m->mesh) {
      const tl::Mat4 to_world = o.local_to_world();
      for (size_t i = 0; i < m->mesh->positions.size(); i += 3) {
        tl::Vec3 p = to_world.transform_point(m->mesh->positions[i]);
        if (!any) lo = hi = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        any = true;
      }
    }
    for (auto& ch : o.children()) grow(*ch);
  };
  grow(*animal);
  if (!any) return;
  framed_ = true;
  // The lens looks the way the sun shines, turned a little off it, so the side it sees is
  // lit with some shade; the animal stands broadside to that look (the framing below
  // measures it as it stood when built, turned 65 degrees to the stage's depth axis).
  // Without a sun of its own the scene is lit from the window's default direction.
  tl::Vec3 look = tl::Quat::euler(0, 35, 0) * tl::Vec3{0.3f, 0, 0.5f}.normalized();
  for (tl::Light* l : engine().find_all<tl::Light>())
    if (l->directional) {
      tl::Vec3 f = l->object().forward();
      f.y = 0;
      if (f.sqr_length() > 1e-4f) look = tl::Quat::euler(0, 35, 0) * f.normalized();
      break;
    }
  const float yaw = std::atan2(look.x, look.z) * tl::kRad2Deg;
  object().set_rotation(tl::Quat::euler(0, yaw, 0));
  tl::Vec3 centre = (lo + hi) * 0.5f;
  tl::Vec3 half = (hi - lo) * 0.5f;
  // The stage turned about its origin, and the animal with it.
  centre = object().position() + tl::Quat::euler(0, yaw, 0) * (centre - object().position());
  float aspect = r.h > 0 ? r.w / r.h : 1.5f;
  float tan_v = std::tan(cam->field_of_view * 0.5f * tl::kDeg2Rad);
  // Near enough that the body's width or its height fills the frame, with a little room.
  float dist = std::max(half.x / (tan_v * aspect), half.y / tan_v) * 1.1f + half.z;
  tl::Vec3 from = centre + tl::Vec3{0, half.y * 0.3f, 0} - look * dist;
  eye->set_position(from);
  eye->look_at(centre);
}
