/*
 * Reads the rifle rows from the data file on the first request and keeps them for the rest of the
 * run. Count and lookup both go through that one cached table, so whichever is called first
 * triggers the load. Parsing an already opened file is separate and leaves the cache untouched.
 */
#include "content/shooting/RifleTable.h"

#include <algorithm>

#include "content/common/DataFile.h"

namespace tl {

namespace {

RifleStats read_rifle(data::Entry& e) {
  RifleStats r{};
  r.name = e.text("name");
  r.price = e.integer("price", 0, 100000000);
  r.price_label = e.text_or("price_label", "");
  // Accepts one to four values, each from 1 to 90; the upper count is the array's size, which
  // keeps the copy below in bounds. Values 40, 20, 10 are stored as 40, 20, 10, 0 with zoom_steps
  // 3.
  std::vector<float> zoom = e.numbers("zoom_fov", 1, r.zoom_fov.size(), 1, 90);
  r.zoom_fov = {};
  std::copy(zoom.begin(), zoom.end(), r.zoom_fov.begin());
  r.zoom_steps = static_cast<int>(zoom.size());
  r.fire_rate = e.number("fire_rate", 0.01f, 10);
  r.semi_auto = e.boolean("semi_auto");
  r.clip_size = e.integer("clip_size", 1, 1000);
  r.cooldown = e.number("cooldown", 0, 10);
  r.damage = e.integer("damage", 0, 100000);
  r.muzzle_velocity = e.number("muzzle_velocity", 1, 10000);
  r.kick = e.number("kick", 0, 90);
  r.stat_damage = e.number("bar_damage", 0, 100);
  r.stat_reload = e.number("bar_reload", 0, 100);
  r.stat_shooting = e.number("bar_shooting", 0, 100);
  r.stat_magazine = e.number("bar_magazine", 0, 100);
  return r;
}

std::vector<RifleStats> load_rifles() {
  data::DataFile f = data::DataFile::load(data::content_dir() / "rifles.toml");
  return read_rifle_table(f);
}

}  // namespace

std::vector<RifleStats> read_rifle_table(data::DataFile& f) {
  bool first = true;
  return f.rows("rifle", [&](data::Entry& e) {
    RifleStats r = read_rifle(e);
    // Rifle 0 is the one every player owns from the start.
    if (first && r.price != 0) e.fail("price", "the first rifle is free: 'price' must be 0");
    first = false;
    return r;
  });
}

// If loading throws, the static stays uninitialised and the next call tries again.
const std::vector<RifleStats>& rifle_table() {
  static const std::vector<RifleStats> rows = load_rifles();
  return rows;
}

int rifle_count() { return static_cast<int>(rifle_table().size()); }

// With ten rows, 12 gives row 9 and -1 gives row 0.
const RifleStats& rifle_stats(int rifle) {
  return tl::data::clamped_row(rifle_table(), rifle);
}

}  // namespace tl
