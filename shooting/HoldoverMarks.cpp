/*
 * Places the scope's drop ticks and fills and sizes the range card next to them. Each frame the
 * scope is up, the chambered bullet selects one of two cards, the text is rewritten if that card
 * changed, the layout is refitted if the lens changed, and the ticks are placed from the camera's
 * current field of view. With the scope down the frame ends after hiding the marks.
 */
#include "shooting/HoldoverMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Physics.h"
#include "platform/core/Render.h"
#include "shooting/Gun.h"

// Divides the drop's slope by the tangent of half the view angle, then scales by half the canvas.
// A 0.5 m drop at 100 m with a 10 degree view on a 1080 canvas gives 0.005 / 0.0875 * 540, about
// 31 units. A zero or negative distance or angle returns 0, which also avoids dividing by zero.
float HoldoverMarks::offset(float drop, float distance, float fov_deg, float canvas_height) {
  if (distance <= 0 || fov_deg <= 0) return 0;
  float half = std::tan(fov_deg * tl::kDeg2Rad * 0.5f);
  return drop / distance / half * canvas_height * 0.5f;
}

const shot::RangeCard& HoldoverMarks::chambered() const {
  Gun* g = Gun::instance.get();
  if (g && g->currentbullet >= 0 && g->currentbullet < static_cast<int>(g->TotalBullets.size()))
    if (const tl::Ref<tl::Object>& b = g->TotalBullets[static_cast<size_t>(g->currentbullet)])
      if (auto* rb = b->get<tl::Rigidbody>()) return rb->use_gravity ? falling : flat;
  // No rifle, an index out of range, an empty entry or a bullet without a rigidbody all fall back
  // to the falling card.
  return falling;
}

void HoldoverMarks::fill_card(const shot::RangeCard& c) {
  // The card is remembered by address, so changing a card's contents in place does not redraw the
  // text.
  filled_ = &c;
  if (CardTitle) CardTitle->text = c.drops ? "RANGE CARD" : "RANGE CARD: FLAT LOAD";
  for (size_t i = 0; i < CardRows.size() && i < c.rows.size(); ++i) {
    if (!CardRows[i]) continue;
    char line[48];
    std::snprintf(line, sizeof line, "%3d m  %3.0f cm  %.2f s", c.rows[i].distance, static_cast<double>(c.rows[i].drop * 100),
                  static_cast<double>(c.rows[i].time));
    CardRows[i]->text = line;
  }
}

void HoldoverMarks::fit_card() {
  float r = kCardLensRadius;
  if (Lens)
    if (auto* rt = Lens->get<tl::RectTransform>(); rt && rt->size_delta.x > 0) r = rt->size_delta.x / 2;
  if (r == fitted_radius_ || !Card) return;
  fitted_radius_ = r;
  // A lens radius of 178 gives 0.5, so the card becomes 108 by 75; a radius of 100 would give 0.28
  // and is held at 0.4.
  float k = std::clamp(r / kCardLensRadius, 0.4f, 1.0f);
  if (auto* rt = Card->get<tl::RectTransform>()) {
    rt->anchored_position = kCardAt * k;
    rt->size_delta = kCardSize * k;
  }
  auto fit = [&](tl::Text* t, float y) {
    if (!t) return;
    t->font_size = static_cast<int>(std::lround(kCardFont * k));
    if (auto* rt = t->object().get<tl::RectTransform>()) {
      rt->anchored_position = {0, y * k};
      rt->size_delta = {(kCardSize.x - 4) * k, (kCardRowStep - 1) * k};
    }
  };
  fit(CardTitle.get(), kCardTitleY);
  for (size_t i = 0; i < CardRows.size(); ++i) fit(CardRows[i].get(), kCardFirstRow - kCardRowStep * static_cast<float>(i));
}

void HoldoverMarks::on_frame() {
  Gun* g = Gun::instance.get();
  bool show = g && &g->scene() == &scene() && g->Zooming && g->NormalCamera;
  if (Marks && Marks->active_self() != show) Marks->set_active(show);
  if (!show) return;
  const shot::RangeCard& c = chambered();
  if (filled_ != &c) fill_card(c);
  fit_card();
  float scale = 1;
  const tl::ScreenState& sc = engine().screen;
  if (Marks) tl::layout_rect(*Marks, static_cast<float>(sc.width), static_cast<float>(sc.height), &scale);
  // Turns screen pixels into canvas units: 2160 pixels at scale 2 make 1080.
  float canvas_h = static_cast<float>(sc.height) / (scale > 0 ? scale : 1);
  float fov = g->NormalCamera->field_of_view;
  float last_y = 0;
  for (size_t i = 0; i < Ticks.size() && i < c.rows.size(); ++i) {
    tl::Object* t = Ticks[i].get();
    if (!t) continue;
    float y = offset(c.rows[i].drop, static_cast<float>(c.rows[i].distance), fov, canvas_h);
    // A flat load needs no marks, nor does a mark crowded onto the one above it at low
    // magnification; one past the edge of the lens is no use either.
    bool on = c.drops && y > 4 && y - last_y > 3 && y < canvas_h * 0.45f;
    // Moves just for shown ticks, so spacing is measured from the last visible one: of 5, 7 and 9,
    // the 7 is hidden and the 9 shown.
    if (on) last_y = y;
    t->set_active(on);
    if (on)
      if (auto* rt = t->get<tl::RectTransform>()) rt->anchored_position = {rt->anchored_position.x, -y};
  }
}

TL_DESCRIBE(HoldoverMarks) {}
