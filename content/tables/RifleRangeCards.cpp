/*
 * Feeds the game's own bullet templates to the range measurement, so a card follows the rifle's
 * real load. A load carries a function that builds its bullet in the scene it is handed.
 */
#include "content/tables/RifleRangeCards.h"

#include "content/shooting/RifleTable.h"
#include "content/shooting/ShootingParts.h"
#include "platform/Physics.h"

namespace {

// A bullet without a Rigidbody counts as flying flat.
bool falls(const tl::Object& bullet) {
  auto* rb = bullet.get<tl::Rigidbody>();
  return rb && rb->use_gravity;
}

}  // namespace

shot::RangeLoad rifle_load(int rifle, bool falling) {
  shot::RangeLoad l;
  l.name = tl::rifle_stats(rifle).name;
  // Takes the first variant that matches: 3 for a falling load, 0 for a flat one. Captured by
  // value, since the function outlives this call.
  l.bullet = [rifle, falling](tl::Scene& s) -> tl::Object& {
    for (int v = 0; v < tl::shooting_parts::kBulletTemplatesPerRifle; ++v) {
      tl::Object& t = tl::shooting_parts::bullet_template(s, rifle, v);
      if (falls(t) == falling) return t;
    }
    return tl::shooting_parts::bullet_template(s, rifle, 0);
  };
  return l;
}

shot::RangeCard rifle_range_card(int rifle, bool falling) { return shot::measure_range_card(rifle_load(rifle, falling)); }

std::vector<shot::RangeCard> rifle_range_cards(bool falling) {
  std::vector<shot::RangeLoad> loads;
  for (int r = 0; r < tl::rifle_count(); ++r) loads.push_back(rifle_load(r, falling));
  return shot::measure_range_cards(loads);
}

// Builds the templates in a throwaway engine; the count happens while the scene opens.
int falling_loads(int rifle) {
  tl::Engine e;
  e.echo_log = false;
  int n = 0;
  e.register_scene("Count", 0, [&](tl::Scene& s) {
    for (int v = 0; v < tl::shooting_parts::kBulletTemplatesPerRifle; ++v)
      if (falls(tl::shooting_parts::bullet_template(s, rifle, v))) ++n;
  });
  e.open_scene("Count");
  return n;
}
