/*
 * Turns the last finished shot into a card of figures and two plots, and replays it in the world.
 * Opening copies the recorder's record into shown_ and its reading into reading_, so card and
 * replay stay on that shot when a newer one is recorded. The frame step offers the button and,
 * during a replay, advances the clock and ends it. Starting a replay hides the card and stopping
 * it brings the card back.
 */
#include "hud/ShotCard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shooting/ShotPath.h"

using tl::Vec2;
using tl::Vec3;

namespace {

std::string fmt(const char* f, double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

void set(tl::Ref<tl::Text>& t, const std::string& s) {
  if (t) t->text = s;
}

// Puts a child of a plot at a point of the plot, in its own pixels from its lower left.
void put(tl::Object* o, Vec2 at, Vec2 size) {
  if (!o) return;
  if (auto* rt = o->get<tl::RectTransform>()) rt->place({0, 0}, at, size);
  o->set_active(true);
}

// Falls back to 600 by 200 when the frame or its rect is absent, so the plot still has a size to
// scale to.
Vec2 plot_size(const ShotPlot& p) {
  auto* rt = p.frame ? p.frame->get<tl::RectTransform>() : nullptr;
  return rt ? rt->size_delta : Vec2{600, 200};
}

}  // namespace

ShotRecorder* ShotCard::recorder() {
  if (!recorder_) recorder_ = scene().find_first<ShotRecorder>();
  return recorder_.get();
}

void ShotCard::on_frame() {
  ShotRecorder* rec = recorder();
  bool offer = rec && rec->has_shot() && rec->last().finished && !is_open() && !replaying_;
  if (OpenButton && OpenButton->active_self() != offer) OpenButton->set_active(offer);
  if (!replaying_) return;
  // Unscaled time keeps the replay running at its own pace even when game time is slowed or
  // stopped.
  replay_clock_ += engine().time().unscaled_delta_time;
  // Real seconds become flight seconds: at a slowdown of 40, 20 real seconds show 0.5 s of flight.
  // The floor of 1 rules out a zero divisor.
  float t = replay_clock_ / std::max(ReplaySlowdown, 1.0f);
  place_replay(t);
  // The hold counts in real seconds: a 0.5 s flight at 40 takes 20 s, then 1.5 s on the last
  // point.
  if (replay_clock_ > shown_.flight_time() * std::max(ReplaySlowdown, 1.0f) + ReplayHold) StopReplay();
}

void ShotCard::OpenShotCard() {
  ShotRecorder* rec = recorder();
  if (!rec || !rec->has_shot() || !rec->last().finished) return;
  shown_ = rec->last();
  reading_ = shot::read(shown_);
  fill();
  if (Card) Card->set_active(true);
  if (OpenButton) OpenButton->set_active(false);
}

// StopReplay shows the card again, so it has to run before the card is hidden.
void ShotCard::CloseShotCard() {
  if (replaying_) StopReplay();
  if (Card) Card->set_active(false);
}

void ShotCard::fill() {
  const shot::Reading& r = reading_;
  set(Verdict, r.verdict);
  set(Distance, fmt("%.0f m", r.distance));
  set(FlightTime, fmt("%.2f s", r.time));
  set(Speed, fmt("%.0f m/s", r.speed));
  set(Energy, r.energy >= 10000 ? fmt("%.0f kJ", r.energy / 1000) : fmt("%.0f J", r.energy));
  set(Drop, r.drop < 0 ? shot::length_text(r.drop) + " above" : shot::length_text(r.drop));
  // Zones keep their order: "lung" then "heart" reads "LUNG > HEART".
  std::string zones;
  for (const std::string& z : r.zones) {
    if (!zones.empty()) zones += " > ";
    for (char c : z) zones += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  set(Zones, zones.empty() ? "NONE" : zones);
  plot(Side, true);
  plot(Top, false);
}

// Side view: height above the bore line over distance. Top view: drift to the right
// over distance. Both from the muzzle at the left to the strike at the right.
void ShotCard::plot(ShotPlot& p, bool side) {
  const shot::Reading& r = reading_;
  if (!p.frame || r.path.empty()) return;
  Vec2 size = plot_size(p);
  // Drop counts downwards, so the side view negates it to make height grow up the plot.
  auto value = [&](const shot::PathPoint& q) { return side ? -q.drop : q.drift; };
  float far = std::max(r.path.back().range, 1.0f);
  float lo = 0, hi = 0;
  for (const shot::PathPoint& q : r.path) {
    lo = std::min(lo, value(q));
    hi = std::max(hi, value(q));
  }
  // The scale follows the path, so a drop of a few centimetres still shows; the animal
  // is drawn clipped to the plot.
  // Keep a sensible scale for a path that barely leaves the bore line.
  float mid = (lo + hi) / 2, half = std::max((hi - lo) / 2 * 1.15f, 0.1f);
  // Heights from -0.4 to 0 give mid -0.2 and half 0.23, so the plot spans -0.43 to 0.03. The
  // minimum half keeps hi - lo above zero for the division in px.
  lo = mid - half;
  hi = mid + half;
  const float pad = 16;
  auto px = [&](float range, float v) {
    return Vec2{pad + range / far * (size.x - 2 * pad), pad + (v - lo) / (hi - lo) * (size.y - 2 * pad)};
  };
  put(p.bore.get(), {size.x / 2, px(0, 0).y}, {size.x - 2 * pad, 2});
  size_t n = p.dots.size();
  for (size_t i = 0; i < n; ++i) {
    // Evenly along the distance, read off the recorded path.
    float range = far * static_cast<float>(i) / static_cast<float>(n > 1 ? n - 1 : 1);
    // The first recorded point at or beyond range closes the segment to interpolate in; k starts
    // at 1 so that k - 1 exists.
    shot::PathPoint q = r.path.front();
    for (size_t k = 1; k < r.path.size(); ++k) {
      if (r.path[k].range < range) continue;
      const shot::PathPoint& a = r.path[k - 1];
      const shot::PathPoint& b = r.path[k];
      float t = b.range > a.range ? (range - a.range) / (b.range - a.range) : 0;
      q = {range, a.drop + t * (b.drop - a.drop), a.drift + t * (b.drift - a.drift), 0};
      break;
    }
    // Also covers a path shorter than 1, where far exceeds the recorded range: dots past the end
    // sit on the last point.
    if (range >= r.path.back().range) q = r.path.back();
    put(p.dots[i].get(), px(q.range, value(q)), {6, 6});
  }
  // With a path ending at 100, an outline is drawn up to about 105; anything farther would fall
  // off the plot and is hidden.
  if (r.has_outline && r.outline.range <= far * 1.05f) {
    const shot::Rect& a = r.outline.all;
    Vec2 top = px(r.outline.range, side ? a.top : a.right), bottom = px(r.outline.range, side ? a.bottom : a.left);
    top.y = std::min(top.y, size.y - 2);
    bottom.y = std::max(bottom.y, 2.0f);
    put(p.outline.get(), {top.x, (top.y + bottom.y) / 2}, {10, std::max(top.y - bottom.y, 4.0f)});
  } else if (p.outline) {
    p.outline->set_active(false);
  }
  if (r.struck) put(p.strike.get(), px(r.path.back().range, value(r.path.back())), {12, 12});
  else if (p.strike) p.strike->set_active(false);
  if (p.far_label) p.far_label->text = fmt("%.0f m", far);
  if (p.span_label) p.span_label->text = (side ? "height " : "drift ") + shot::length_text(hi - lo) + " top to bottom";
}

void ShotCard::ReplayShot() {
  // Opening the card is what fills shown_, and it copies nothing without a finished shot, hence
  // the second check.
  if (shown_.points.empty() && !is_open()) OpenShotCard();
  if (shown_.points.empty()) return;
  replaying_ = true;
  replay_clock_ = 0;
  if (Card) Card->set_active(false);
  if (ReplayUi) ReplayUi->set_active(true);
  if (ReplayRig) ReplayRig->set_active(true);
  if (ReplayLine) ReplayLine->positions = shown_.points;
  // Places marker and camera at once instead of leaving them at their old pose until the next
  // frame.
  place_replay(0);
}

void ShotCard::StopReplay() {
  replaying_ = false;
  if (ReplayRig) ReplayRig->set_active(false);
  if (ReplayUi) ReplayUi->set_active(false);
  if (Card) Card->set_active(true);
}

// The marker at flight time `t`, the camera beside it, a little behind, looking at it.
void ShotCard::place_replay(float t) {
  const auto& pts = shown_.points;
  const auto& times = shown_.times;
  if (pts.empty()) return;
  Vec3 at = pts.back();
  // With times 0.1 and 0.2, t = 0.15 gives k = 0.5, halfway along the segment. Past the last time
  // no segment matches and the marker stays on the final point.
  for (size_t i = 1; i < pts.size(); ++i) {
    if (times[i] < t) continue;
    float span = times[i] - times[i - 1];
    float k = span > 0 ? (t - times[i - 1]) / span : 0;
    at = pts[i - 1] + (pts[i] - pts[i - 1]) * std::clamp(k, 0.0f, 1.0f);
    break;
  }
  if (ReplayMarker) ReplayMarker->set_position(at);
  if (ReplayCamera) {
    shot::BoreFrame f(shown_);
    // Offsets follow the shot's own axes, so the view is from the right whichever way the shot was
    // fired.
    Vec3 eye = at + f.right * 6 + f.up * 0.8f - f.bore * 3;
    ReplayCamera->object().set_pose(eye, tl::Quat::look_rotation(at + f.bore * 4 - eye));
  }
}

TL_DESCRIBE(ShotCard) {
  t.field("ReplaySlowdown", &ShotCard::ReplaySlowdown)
      .field("ReplayHold", &ShotCard::ReplayHold)
      .op("OpenShotCard", &ShotCard::OpenShotCard)
      .op("CloseShotCard", &ShotCard::CloseShotCard)
      .op("ReplayShot", &ShotCard::ReplayShot)
      .op("StopReplay", &ShotCard::StopReplay);
}
