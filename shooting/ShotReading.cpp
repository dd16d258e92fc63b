/*
 * Projects a recorded shot into the bore's frame and derives from it the figures at the end of the
 * flight, the target's outline and a one-sentence verdict. read() fills the path, distance, drop
 * and outline first, because the two sentence builders take them from the half-filled Reading. A
 * counted zone strike leads to hit_sentence, an outlined target without one to miss_sentence, and
 * the rest get a plain line. Nothing is kept between calls.
 */
#include "shooting/ShotReading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

using tl::Vec3;

namespace shot {

namespace {

bool is_zone(const std::string& tag) {
  return tag == "Brain" || tag == "Heart" || tag == "Lungs" || tag == "Head" || tag == "Body" || tag == "RandomAnimal";
}

bool is_vital(const std::string& tag) { return tag == "Brain" || tag == "Heart" || tag == "Lungs"; }

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, so a char with its high bit set must
  // pass through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "Target3_Deer (Clone)" reads as "deer".
std::string animal_word(const std::string& root_name) {
  std::string n = root_name;
  if (auto cut = n.find(" ("); cut != std::string::npos) n.erase(cut);
  if (auto us = n.rfind('_'); us != std::string::npos) n = n.substr(us + 1);
  n = lower(n);
  // A name that ends in an underscore leaves nothing after the cut, hence the fallback word.
  return n.empty() ? "animal" : n;
}

std::string metres(float m) { return std::to_string(static_cast<int>(std::lround(m))) + " m"; }

std::string zone_word(const std::string& tag) { return tag == "RandomAnimal" ? "animal" : lower(tag); }

// The side a displacement lies on, as the shooter sees it.
const char* side_word(float drift, float rise) {
  // A tie goes to the vertical.
  if (std::fabs(rise) >= std::fabs(drift)) return rise > 0 ? "high" : "low";
  return drift > 0 ? "right" : "left";
}

}  // namespace

std::string length_text(float m) {
  float a = std::fabs(m);
  char buf[32];
  // The sign is dropped, so callers must give the direction in words. The unit is chosen before
  // rounding: 0.996 m prints as "100 cm".
  if (a < 1) std::snprintf(buf, sizeof buf, "%d cm", static_cast<int>(std::lround(a * 100)));
  else std::snprintf(buf, sizeof buf, "%.1f m", static_cast<double>(a));
  return buf;
}

BoreFrame::BoreFrame(const Record& r) : origin(r.muzzle), bore(r.bore.normalized()) {
  if (bore.sqr_length() == 0) bore = Vec3::forward();
  // World up less its part along the bore. For a bore pointing almost straight up or down nearly
  // nothing is left to normalize, so forward serves as up instead.
  Vec3 u = Vec3::up() - bore * tl::dot(Vec3::up(), bore);
  up = u.sqr_length() > 1e-8f ? u.normalized() : Vec3::forward();
  // The operand order fixes the sign of drift; swapping it would exchange left and right in the
  // sentences.
  right = tl::cross(up, bore).normalized();
}

PathPoint BoreFrame::to_path(Vec3 p, float time) const {
  Vec3 d = p - origin;
  float s = tl::dot(d, bore);
  // What remains after removing the part along the bore is the offset across it. With bore (0,0,1)
  // and the muzzle at the origin, the point (0.1,-0.3,100) gives range 100, drop 0.3, drift 0.1.
  Vec3 off = d - bore * s;
  return {s, -tl::dot(off, up), tl::dot(off, right), time};
}

float drop_at(const Record& r, float range) {
  if (r.points.empty()) return 0;
  BoreFrame f(r);
  PathPoint prev = f.to_path(r.points.front());
  // Ranges outside the recorded path are clamped to its first or last drop, never extrapolated.
  if (range <= prev.range) return prev.drop;
  for (size_t i = 1; i < r.points.size(); ++i) {
    PathPoint p = f.to_path(r.points[i]);
    if (p.range >= range) {
      float k = p.range > prev.range ? (range - prev.range) / (p.range - prev.range) : 0;
      return prev.drop + k * (p.drop - prev.drop);
    }
    prev = p;
  }
  return prev.drop;
}

namespace {

Outline outline_of(const BoreFrame& f, const Target& t) {
  Outline o;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Starts inside out so the first min and max take real values. With no zones it would stay
  // infinite; read() calls this only for a target that has some.
  o.all = {kInf, -kInf, -kInf, kInf};
  float range_sum = 0;
  for (const ZoneBox& z : t.zones) {
    range_sum += f.to_path(z.centre).range;
    Rect r{kInf, -kInf, -kInf, kInf};
    for (int c = 0; c < 8; ++c) {
      // The three bits of c pick the sign on each axis: c = 5 is +x, -y, +z.
      Vec3 corner{c & 1 ? z.half.x : -z.half.x, c & 2 ? z.half.y : -z.half.y, c & 4 ? z.half.z : -z.half.z};
      PathPoint p = f.to_path(z.centre + z.rotation * corner);
      r.left = std::min(r.left, p.drift);
      r.right = std::max(r.right, p.drift);
      r.top = std::max(r.top, -p.drop);
      r.bottom = std::min(r.bottom, -p.drop);
    }
    o.zones.push_back(r);
    o.all = {std::min(o.all.left, r.left), std::max(o.all.right, r.right), std::max(o.all.top, r.top),
             std::min(o.all.bottom, r.bottom)};
  }
  // The mean range of the zone centres, each weighing the same: 99, 100 and 104 m give 101 m.
  o.range = t.zones.empty() ? t.range : range_sum / static_cast<float>(t.zones.size());
  return o;
}

// Where the path stands at `range` (last point when it never got there).
PathPoint path_at(const std::vector<PathPoint>& path, float range) {
  if (path.empty()) return {};
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i].range < range) continue;
    const PathPoint& a = path[i - 1];
    const PathPoint& b = path[i];
    // The first segment may already start beyond `range`, so its length has to be checked before
    // dividing.
    float k = b.range > a.range ? (range - a.range) / (b.range - a.range) : 0;
    return {range, a.drop + k * (b.drop - a.drop), a.drift + k * (b.drift - a.drift), a.time + k * (b.time - a.time)};
  }
  return path.back();
}

std::string hit_sentence(const Record& r, const Reading& out, const BoreFrame& f, const Strike& s) {
  std::string at = metres(out.distance);
  std::string zone = zone_word(s.tag);
  if (is_vital(s.tag)) {
    // A drop under 0.005 m would print as "0 cm", so it counts as flat.
    if (!r.drops || out.drop < 0.005f) return zone + " shot at " + at + ": this load flies flat there, a dead-on hold was right";
    // Did the crosshair sit above the zone by the drop, or did the zone catch it anyway?
    float held = 0;
    for (const ZoneBox& z : r.target.zones)
      if (z.tag == s.tag) held = f.to_path(z.centre).drop;  // the aim line's height over the zone's middle
    // Half the drop is enough to credit the hold. With a 0.30 m drop, a zone centre 0.20 m below
    // the bore line passes and one 0.10 m below does not.
    if (held >= 0.5f * out.drop)
      return zone + " shot at " + at + ": the bullet dropped " + length_text(out.drop) + " there and your hold over allowed for it";
    return zone + " shot at " + at + ", though the bullet dropped " + length_text(out.drop) + " there: hold over that much";
  }
  // Which vital zone it should have found: the brain for a head, the heart otherwise.
  const char* want = s.tag == "Head" ? "Brain" : "Heart";
  for (const ZoneBox& z : r.target.zones) {
    if (z.tag != want) continue;
    PathPoint hp = f.to_path(s.point), zp = f.to_path(z.centre);
    // Drop grows downward, so the subtraction is reversed to make dy positive for a strike above
    // the zone: drops of 0.10 at the strike and 0.25 at the heart give +0.15, "above", aim lower.
    float dx = hp.drift - zp.drift, dy = zp.drop - hp.drop;
    float gap = std::sqrt(dx * dx + dy * dy);
    std::string side = side_word(dx, dy);
    std::string where = side == "high" ? "above" : side == "low" ? "below" : side == "right" ? "right of" : "left of";
    std::string fix = side == "high" ? "lower" : side == "low" ? "higher" : side == "right" ? "further left" : "further right";
    return "hit the " + zone + " " + length_text(gap) + " " + where + " the " + lower(want) + " at " + at + ": aim " + fix;
  }
  return "hit the " + zone + " at " + at;
}

// Needs a filled outline and path. The causes are tried in order, cover, then sway, then the miss
// itself, and the first that fits is reported.
std::string miss_sentence(const Record& r, Reading& out, const BoreFrame& f) {
  std::string animal = "the " + animal_word(r.target.name);
  const Outline& o = out.outline;
  std::string at = metres(o.range);
  const Strike* first = r.strikes.empty() ? nullptr : &r.strikes.front();
  // The 1 m margin keeps a strike right beside the animal from counting as cover: with the animal
  // at 120 m, 118 m is short of it and 119.5 m is not.
  if (first && !is_zone(first->tag) && f.to_path(first->point).range < o.range - 1)
    return "struck " + (first->name.empty() ? std::string("cover") : first->name) + " at " + metres(out.distance) +
           ", short of " + animal + " at " + at + ": find a clear line of fire";

  PathPoint p = path_at(out.path, o.range);
  float rise = -p.drop;
  // How far outside the animal it went, and on which side: over or under the zones
  // straight above or below the path, else beside the whole outline.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float top = -kInf, bottom = kInf;
  for (const Rect& z : o.zones)
    if (p.drift >= z.left && p.drift <= z.right) {
      top = std::max(top, z.top);
      bottom = std::min(bottom, z.bottom);
    }
  // top is still minus infinity when no zone lies straight above or below the path, which makes it
  // a sideways miss.
  bool vertical = top > -kInf;
  float over = vertical ? rise - top : -kInf, under = vertical ? bottom - rise : -kInf;
  float left = vertical ? -kInf : o.all.left - p.drift, right = vertical ? -kInf : p.drift - o.all.right;
  // The pair that doesn't apply is minus infinity and drops out. At height 0.9 over zones spanning
  // 0.1 to 0.7, over is 0.2 and under -0.8, so the miss is 0.2.
  float miss = std::max({over, under, left, right});

  // The sway's share of it: how far the aim wandered at that range in the moment before the shot.
  Vec3 sway = r.aim - r.aim_without_sway;
  // Both aims are unit vectors, so for small angles their difference times the range is the shift
  // there: 0.001 at 200 m is 0.2 m.
  float sway_dx = tl::dot(sway, f.right) * o.range, sway_dy = tl::dot(sway, f.up) * o.range;
  float sway_len = std::sqrt(sway_dx * sway_dx + sway_dy * sway_dy);
  bool same_way = vertical ? (over > under ? sway_dy > 0 : sway_dy < 0) : (right > left ? sway_dx > 0 : sway_dx < 0);
  // Sway takes the blame only if it went toward the side of the miss and makes up at least half of
  // it: a 0.2 m miss needs 0.1 m of sway.
  if (miss > 0 && sway_len >= 0.03f && sway_len >= 0.5f * miss && same_way)
    return std::string("sway moved the aim ") + length_text(sway_len) + " " + side_word(sway_dx, sway_dy) +
           " as you fired; hold your breath";

  if (miss <= 0) return "passed through " + animal + " at " + at + " between its zones";
  std::string by = length_text(miss);
  if (vertical) {
    std::string where = over > under ? " over the back" : " under the belly";
    std::string head = "passed " + by + where + " at " + at + ": ";
    float drop = std::max(0.0f, p.drop);
    if (!r.drops || drop < 0.005f)
      return head + "this load flies flat there, hold " + (over > under ? "lower, on the chest" : "higher, on the chest");
    return head + "the bullet drops " + length_text(drop) + " there, hold over by that" + (over > under ? ", no more" : "");
  }
  std::string side = right > left ? "right of " : "left of ";
  std::string head = "passed " + by + " " + side + animal + " at " + at + ": ";
  float moved = tl::dot(r.target.at_crossing - r.target.at_shot, f.right);
  // The animal must have moved away from the side the bullet passed on. Passing 0.6 m to the right
  // after it moved 0.4 m left meets this and the half-miss test, so the advice is to lead it.
  bool ran_away = right > left ? moved < 0 : moved > 0;
  if (ran_away && std::fabs(moved) >= 0.5f * miss) {
    char t[16];
    std::snprintf(t, sizeof t, "%.2f s", static_cast<double>(p.time));
    return head + "it moved " + length_text(moved) + " during the " + t + " flight, lead it";
  }
  return head + "the aim was off that way, settle the crosshair on the chest";
}

}  // namespace

Reading read(const Record& r) {
  Reading out;
  // An empty record returns with valid false and no verdict.
  if (r.points.empty()) return out;
  out.valid = true;
  BoreFrame f(r);
  out.path.reserve(r.points.size());
  // times must be as long as points, as both are read by the same index.
  for (size_t i = 0; i < r.points.size(); ++i) out.path.push_back(f.to_path(r.points[i], r.times[i]));
  Vec3 end = r.points.back();
  out.struck = !r.strikes.empty();
  out.distance = tl::distance(r.muzzle, end);
  out.time = r.flight_time();
  out.drop = out.path.back().drop;
  // Speed over the last whole physics step before the end.
  size_t n = r.points.size();
  // A strike cuts the last step short, so it is skipped when there are points enough: with 5
  // points the speed comes from points 2 to 3. A lone point or equal times fall back to the muzzle
  // velocity.
  size_t last_whole = out.struck && n >= 3 ? n - 2 : n - 1;
  if (last_whole >= 1 && r.times[last_whole] > r.times[last_whole - 1])
    out.speed = tl::distance(r.points[last_whole], r.points[last_whole - 1]) / (r.times[last_whole] - r.times[last_whole - 1]);
  else
    out.speed = r.muzzle_velocity;
  out.energy = 0.5f * r.mass * out.speed * out.speed;
  for (const Strike& s : r.strikes) {
    if (!is_zone(s.tag)) continue;
    out.zones.push_back(s.tag);
    if (s.on_target) out.hit = true;
  }
  if (r.has_target && !r.target.zones.empty()) {
    out.has_outline = true;
    out.outline = outline_of(f, r.target);
  }

  const Strike* zone_strike = nullptr;
  for (const Strike& s : r.strikes)
    if (is_zone(s.tag)) {
      zone_strike = &s;
      break;
    }
  // The deepest vital zone the bullet went through is the one that counts for the sentence.
  for (const Strike& s : r.strikes)
    if (is_vital(s.tag)) {
      // The first vital strike replaces an earlier outer one: Body, Lungs, Heart yields Lungs.
      zone_strike = &s;
      break;
    }
  // A zone of some other animal doesn't count as a hit while the aimed-at one has zones; that shot
  // is explained as a miss.
  if (zone_strike && (!r.has_target || zone_strike->on_target || r.target.zones.empty())) {
    out.verdict = hit_sentence(r, out, f, *zone_strike);
  } else if (out.has_outline) {
    out.verdict = miss_sentence(r, out, f);
  } else if (zone_strike) {
    out.verdict = "hit the " + zone_word(zone_strike->tag) + " at " + metres(out.distance);
  } else if (out.struck) {
    const Strike& s = r.strikes.front();
    out.verdict = "no animal near the line of fire: the bullet struck " + (s.name.empty() ? std::string("the ground") : s.name) +
                  " at " + metres(out.distance);
  } else {
    out.verdict = "no animal near the line of fire: the bullet flew " + metres(out.distance) + " and struck nothing";
  }
  return out;
}

}  // namespace shot
