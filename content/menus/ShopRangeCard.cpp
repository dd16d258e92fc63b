/*
 * Shows how far the chosen rifle's bullet drops and how long it flies at each card distance. The
 * builder fetches the cards of all rifles once and lays out one column per distance; after that
 * on_frame watches the rifle number in Guns_Selection and calls show only when it differs from the
 * one on display.
 */
#include "content/menus/ShopRangeCard.h"

#include <cstdio>

#include "content/tables/RifleRangeCards.h"
#include "content/menus/MenuUi.h"
#include "menus/Guns_Selection.h"

using namespace menus_ui;

void ShopRangeCard::show(int rifle) {
  // A number without a card leaves both the texts and shown as they were.
  if (rifle < 0 || rifle >= static_cast<int>(cards.size())) return;
  shown = rifle;
  const shot::RangeCard& c = cards[static_cast<size_t>(rifle)];
  for (size_t i = 0; i < c.rows.size(); ++i) {
    char buf[16];
    // The row is labelled in cm, so the drop is multiplied by 100: 0.347 reads as "35".
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(c.rows[i].drop * 100));
    if (i < Drops.size() && Drops[i]) Drops[i]->text = buf;
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(c.rows[i].time));
    if (i < Times.size() && Times[i]) Times[i]->text = buf;
  }
}

// Follows the rifle the stat bars describe.
void ShopRangeCard::on_frame() {
  // Without a selection instance the card keeps the rifle it has.
  Guns_Selection* gs = Guns_Selection::instance.get();
  if (gs && gs->g_no != shown) show(gs->g_no);
}

ShopRangeCard& build_shop_range_card(tl::Scene& s, tl::Object& parent) {
  tl::Object& panel = image(s, parent, "RangeCard", anchor::bottom_left, {244, 305}, {360, 130}, palette::panel).object();
  ShopRangeCard& card = panel.add<ShopRangeCard>();
  card.cards = rifle_range_cards();
  text(s, panel, "Title", "RANGE CARD", anchor::top_left, {80, -16}, {150, 24}, 18, palette::amber, tl::TextAnchor::MiddleLeft);
  text(s, panel, "Note", "falling load", anchor::top_right, {-70, -16}, {130, 24}, 15, palette::snow, tl::TextAnchor::MiddleRight);
  const float label_x = 40, col0 = 110, col_w = 46;
  text(s, panel, "DistanceLabel", "m", anchor::top_left, {label_x, -46}, {70, 24}, 16, palette::snow);
  text(s, panel, "DropLabel", "cm", anchor::top_left, {label_x, -76}, {70, 24}, 16, palette::snow);
  text(s, panel, "TimeLabel", "s", anchor::top_left, {label_x, -106}, {70, 24}, 16, palette::snow);
  for (size_t i = 0; i < shot::kCardDistances.size(); ++i) {
    // Columns start at 110 and are 46 apart: 110, 156, 202 and so on. Drops and Times grow in the
    // same order, so index i is one distance in both.
    float x = col0 + col_w * static_cast<float>(i);
    std::string n = std::to_string(shot::kCardDistances[i]);
    text(s, panel, "Distance" + n, n, anchor::top_left, {x, -46}, {col_w, 24}, 16, palette::snow);
    card.Drops.push_back(&text(s, panel, "Drop" + n, "", anchor::top_left, {x, -76}, {col_w, 24}, 16, palette::amber));
    card.Times.push_back(&text(s, panel, "Time" + n, "", anchor::top_left, {x, -106}, {col_w, 24}, 15, palette::amber));
  }
  // Needs the cards and the texts in place, hence last.
  card.show(0);
  return card;
}

TL_DESCRIBE(ShopRangeCard) { t.field("shown", &ShopRangeCard::shown); }
