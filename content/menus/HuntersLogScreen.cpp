/*
 * Shows a summary of the kill log on a menu panel. build_hunters_log creates the button, the
 * hidden panel and its text lines once, and stores references to them in the screen component.
 * Pressing the button runs OpenHuntersLog, which asks the store for a fresh summary, rewrites the
 * lines and then shows the panel; CloseHuntersLog just hides it. The buttons reach both methods by
 * name, through the description at the end.
 */
#include "content/menus/HuntersLogScreen.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "content/menus/MenuUi.h"
#include "platform/store/HunterLog.h"

using namespace menus_ui;

namespace {

constexpr int kTrophyRows = 8;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trophy_line(const tl::KillEntry& k) {
  char buf[160];
  // Levels are stored from zero, so level 4 prints as LEVEL 5. Output longer than the buffer is
  // cut off by snprintf, not written past its end.
  std::snprintf(buf, sizeof buf, "%s   %.0f KG   LEVEL %d, %s, %.0f M, %s", upper(k.kind).c_str(),
                static_cast<double>(k.weight_kg), k.level + 1, upper(k.environment).c_str(),
                static_cast<double>(k.distance_m), k.zone.empty() ? "NO ZONE" : upper(k.zone).c_str());
  return buf;
}

}  // namespace

void HuntersLogScreen::OpenHuntersLog() {
  tl::HunterLog::Summary sum;
  // With no store the summary keeps its initial state, and the lines below are still filled from
  // it.
  if (tl::Store* store = engine().store) sum = store->table<tl::HunterLog>().summary();
  for (size_t i = 0; i < Trophies.size(); ++i) {
    if (!Trophies[i]) continue;
    std::string line;
    // The last row turns into a count when the kinds don't fit. With 8 rows and 11 kinds, rows 0
    // to 6 show seven trophies and row 7 reads +4 MORE KINDS; with exactly 8 kinds it shows the
    // eighth trophy.
    if (i + 1 == Trophies.size() && sum.best_per_kind.size() > Trophies.size())
      line = "+" + std::to_string(sum.best_per_kind.size() - i) + " MORE KINDS";
    else if (i < sum.best_per_kind.size())
      line = trophy_line(sum.best_per_kind[i]);
    // Rows past the last kind get an empty line, which clears text left from an earlier opening.
    Trophies[i]->text = line;
  }
  if (Empty) Empty->object().set_active(sum.kills == 0);
  char buf[160];
  if (Longest) {
    if (sum.has_longest)
      std::snprintf(buf, sizeof buf, "LONGEST SHOT   %.0f M, %s, LEVEL %d", static_cast<double>(sum.longest.distance_m),
                    upper(sum.longest.kind).c_str(), sum.longest.level + 1);
    else
      std::snprintf(buf, sizeof buf, "LONGEST SHOT   -");
    Longest->text = buf;
  }
  if (HeartShots) {
    std::snprintf(buf, sizeof buf, "HEART SHOTS   %d OF %d KILLS (%d%%)", sum.heart_kills, sum.kills,
                  static_cast<int>(std::lround(sum.heart_ratio() * 100)));
    HeartShots->text = buf;
  }
  // Shown last, once the lines hold the new summary.
  if (Panel) Panel->set_active(true);
}

void HuntersLogScreen::CloseHuntersLog() {
  if (Panel) Panel->set_active(false);
}

HuntersLogScreen& build_hunters_log(tl::Scene& s, tl::Object& canvas, tl::Object& side_menu) {
  tl::Object& host = s.create("HuntersLog");
  HuntersLogScreen& screen = host.add<HuntersLogScreen>();
  // The free eighth place of the side menu's two columns.
  tl::Button& open = button(s, side_menu, "HuntersLog", "", anchor::top_left, {158, -374}, {100, 100}, tl::Color::white(),
                            &screen, "OpenHuntersLog");
  icon_label(s, open.object(), "\uf02d", "LOG", palette::ink);

  tl::Object& panel = fill_image(s, canvas, "HuntersLogPanel", palette::panel).object();
  panel.set_active(false);
  screen.Panel = &panel;
  text(s, panel, "Title", "HUNTER'S LOG", anchor::top, {0, -60}, {600, 70}, 48, palette::amber);
  text(s, panel, "TrophiesCaption", "BEST TROPHY OF EACH KIND", anchor::top, {0, -130}, {900, 34}, 22, palette::snow);
  for (int i = 0; i < kTrophyRows; ++i)
    screen.Trophies.push_back(&text(s, panel, "Trophy" + std::to_string(i), "", anchor::top,
                                    {0, -172.0f - 38.0f * static_cast<float>(i)}, {900, 34}, 24, palette::snow));
  screen.Empty = &text(s, panel, "Empty", "NO KILLS YET: YOUR HUNTS WILL BE WRITTEN HERE", anchor::top, {0, -250},
                       {900, 40}, 26, palette::snow);
  screen.Longest = &text(s, panel, "Longest", "", anchor::bottom, {0, 190}, {900, 40}, 28, palette::amber);
  screen.HeartShots = &text(s, panel, "HeartShots", "", anchor::bottom, {0, 145}, {900, 40}, 28, palette::amber);
  button(s, panel, "Close", "CLOSE", anchor::bottom, {0, 66}, {240, 80}, palette::red, &screen, "CloseHuntersLog");
  return screen;
}

// These strings must match the operation names given to the buttons above.
TL_DESCRIBE(HuntersLogScreen) {
  t.op("OpenHuntersLog", &HuntersLogScreen::OpenHuntersLog).op("CloseHuntersLog", &HuntersLogScreen::CloseHuntersLog);
}
