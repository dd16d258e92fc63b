/*
 * Shows the living animals near the player as dots, refreshed each late frame. on_late_frame keeps
 * a list of animals from an occasional scan, asks place where each one falls and takes a dot from
 * a pool that only grows. Dots aren't tied to an animal: they are handed out in order, so colour,
 * size and position are set anew each time.
 */
#include "content/gameplay/HudMiniMap.h"

#include <cmath>

#include "level/AnimalHealth.h"
#include "level/DamageManager.h"

TL_DESCRIBE(HudMiniMap) { t.field("range", &HudMiniMap::range); }

// Facing +X (yaw 90) with range 220, an animal 110 m along +X gives right 0 and ahead 110, so out
// is {0, 0.5}. Beyond the edge out is still written, so go by the result.
bool HudMiniMap::place(tl::Vec3 eye, float yaw, tl::Vec3 at, float range, tl::Vec2& out) {
  if (!(range > 0)) return false;
  float dx = at.x - eye.x, dz = at.z - eye.z;
  float a = yaw * tl::kDeg2Rad;
  // Turn the world so the view ahead points up the map.
  float right = dx * std::cos(a) - dz * std::sin(a);
  float ahead = dx * std::sin(a) + dz * std::cos(a);
  out = {right / range, ahead / range};
  return out.x * out.x + out.y * out.y <= 1;
}

tl::Image& HudMiniMap::dot(size_t i) {
  while (dots_.size() <= i) {
    tl::Object& o = engine().active_scene()->create("Animal" + std::to_string(dots_.size()), &object());
    o.add<tl::RectTransform>().place({0.5f, 0.5f}, {}, {12, 12});
    auto& img = o.add<tl::Image>();
    img.sprite = "circle";
    img.raycast_target = false;
    dots_.push_back(o.ref());
  }
  return *dots_[i]->get<tl::Image>();
}

void HudMiniMap::on_late_frame() {
  tl::Engine& e = engine();
  // Animals come and go rarely; a walk of the scene twice a second finds them.
  if (rescan_-- <= 0) {
    // The counter starts at 0, so the first frame scans; the next scan comes 31 frames later.
    rescan_ = 30;
    animals_.clear();
    for (AnimalHealth* h : e.find_all<AnimalHealth>()) animals_.push_back(h->object().ref());
  }
  tl::Object* player = e.find_with_tag("Player");
  auto* rt = get<tl::RectTransform>();
  size_t shown = 0;
  if (player && rt) {
    tl::Vec3 eye = player->position();
    tl::Vec3 f = player->forward();
    tl::Object* cam = e.find("FPSCamera");
    if (cam) f = cam->forward();
    float yaw = std::atan2(f.x, f.z) * tl::kRad2Deg;
    float half = std::min(rt->size_delta.x, rt->size_delta.y) / 2 - 6;
    for (auto& a : animals_) {
      if (!a || !a->active_in_hierarchy()) continue;
      auto* h = a->get<AnimalHealth>();
      if (!h || h->isDead) continue;
      tl::Vec2 at;
      if (!place(eye, yaw, a->position(), range, at)) continue;
      bool target = dynamic_cast<DamageManager*>(h) != nullptr;
      tl::Image& img = dot(shown++);
      img.color = target ? target_color : other_color;
      auto* drt = img.object().get<tl::RectTransform>();
      drt->anchored_position = {at.x * half, at.y * half};
      float size = target ? 14.0f : 9.0f;
      drt->size_delta = {size, size};
      img.object().set_active(true);
    }
  }
  // Hides dots left over from a fuller frame; with no player found, shown stays 0 and they all go.
  for (size_t i = shown; i < dots_.size(); ++i)
    if (dots_[i]) dots_[i]->set_active(false);
}
