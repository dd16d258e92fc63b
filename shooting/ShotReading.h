#pragma once
// What the shot card says about a recorded shot: the path in the bore's own frame
// (distance along it, drop below it, drift to its right), the figures at the strike,
// the zones crossed, and one plain sentence on why it hit or missed.
#include <string>
#include <vector>

#include "shooting/ShotPath.h"

namespace shot {

struct PathPoint {
  float range = 0;    // m along the bore
  float drop = 0;     // m below the bore line (negative: above it)
  float drift = 0;    // m to the right of it, as the shooter sees it
  float time = 0;     // s
};

// A zone's extent across the line of fire, in the same frame.
struct Rect {
  float left = 0, right = 0;    // drift, m
  float top = 0, bottom = 0;    // height above the bore line, m
};

// The aimed-at animal across the line of fire at its range: each zone and all of them.
struct Outline {
  float range = 0;
  Rect all;
  std::vector<Rect> zones;
};

struct Reading {
  bool valid = false;
  std::vector<PathPoint> path;
  float distance = 0;     // muzzle to strike (or to where the record ends), m
  float time = 0;         // time of flight, s
  float speed = 0;        // at the strike, m/s
  float energy = 0;       // at the strike, J
  float drop = 0;         // at the strike, m
  bool struck = false;    // the record ends in a strike
  std::vector<std::string> zones;  // zone tags crossed, in order
  bool hit = false;       // a zone of the aimed-at animal was struck
  bool has_outline = false;
  Outline outline;
  std::string verdict;
};

// The bore's frame for a record: `up` and `right` both square to the bore.
struct BoreFrame {
  tl::Vec3 origin, bore, up, right;
  explicit BoreFrame(const Record& r);
  PathPoint to_path(tl::Vec3 p, float time = 0) const;
};

// Drop below the bore line at `range`, read off the recorded path.
float drop_at(const Record& r, float range);

Reading read(const Record& r);

// "12 cm", "1.4 m": a length as the card prints it.
std::string length_text(float metres);

}  // namespace shot
