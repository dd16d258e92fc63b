/*
 * Builds the holdover ticks and the small card inside the scope, and hands them to a HoldoverMarks
 * component on a host object of its own. The figures come from measure_range_cards; the widgets
 * start hidden and the rows blank.
 */
#include "content/gameplay/RangeCardUi.h"

#include "content/gameplay/GameplayUi.h"
#include "content/tables/RifleRangeCards.h"
#include "shooting/HoldoverMarks.h"

using namespace gui;

HoldoverMarks& build_holdover_marks(tl::Scene& s, tl::Object& parent, int rifle) {
  tl::Object& host = s.create("HoldoverMarksHost");
  HoldoverMarks& h = host.add<HoldoverMarks>();
  // The order of the two loads matters: the true one becomes falling, the false one flat.
  std::vector<shot::RangeCard> cards = shot::measure_range_cards({rifle_load(rifle, true), rifle_load(rifle, false)});
  h.falling = cards[0];
  h.flat = cards[1];

  tl::Object& marks = widget(s, parent, "HoldoverMarks", kCenter, {}, {10, 10});
  marks.set_active(false);
  h.Marks = &marks;
  const tl::Color tick{1, 1, 1, 0.85f};
  // A distance of 200 would get a 40-wide tick with a label, 250 a bare 22-wide one. Ticks and
  // CardRows both follow kCardDistances, so one index means one distance in both.
  for (int d : shot::kCardDistances) {
    tl::Image& t = image(s, marks, "Tick" + std::to_string(d), kCenter, {}, {d % 100 == 0 ? 40.0f : 22.0f, 2}, tick);
    t.raycast_target = false;
    if (d % 100 == 0) text(s, t.object(), "Label", kCenter, {44, 0}, {44, 18}, std::to_string(d), 15, tick);
    h.Ticks.push_back(&t.object());
  }
  // Inside the lens, low on the left, where it hides the least of the picture.
  tl::Object& card = widget(s, marks, "ScopeRangeCard", kCenter, HoldoverMarks::kCardAt, HoldoverMarks::kCardSize);
  card.add<tl::Image>().color = {0, 0, 0, 0.5f};
  h.Card = &card;
  h.Lens = parent.find_child("Lens");
  h.CardTitle = &text(s, card, "Title", kTop, {}, {}, "RANGE CARD", 15, {1, 0.8f, 0.25f, 1});
  for (size_t i = 0; i < shot::kCardDistances.size(); ++i)
    h.CardRows.push_back(&text(s, card, "Row" + std::to_string(i), kTop, {}, {}, "", 15));
  return h;
}
