/*
 * Turns a rifle's number or name into its printed range card. The parser callback stores the one
 * argument in the options; the run step resolves it to an index, has the card measured, formats it
 * and writes it to stdout. An argument that names no rifle prints the list of rifles to stderr and
 * returns 2.
 */
#include "app/RangeCommand.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <cstdio>

#include "content/tables/RifleRangeCards.h"
#include "content/shooting/RifleTable.h"
#include "content/shooting/ShootingParts.h"

namespace tl {

namespace {

// Keeps only letters and digits, in lower case, so "No. 4 Rifle" and "no4rifle" compare equal.
std::string folded(const std::string& s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string rifle_list() {
  std::string list;
  for (int r = 0; r < rifle_count(); ++r) list += "\n  " + std::to_string(r) + "  " + rifle_stats(r).name;
  return list;
}

}  // namespace

std::optional<int> rifle_by_name(const std::string& arg) {
  int n = -1;
  auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
  // Text that is wholly a number is settled here: 99 gives nothing and is not tried as a name. "30
  // Long" stops at the space and goes on as a name.
  if (ec == std::errc() && end == arg.data() + arg.size()) {
    if (n >= 0 && n < rifle_count()) return n;
    return std::nullopt;
  }
  std::string want = folded(arg);
  // Punctuation alone folds to nothing, which must not match a name that also folds to nothing.
  if (want.empty()) return std::nullopt;
  for (int r = 0; r < rifle_count(); ++r)
    if (folded(rifle_stats(r).name) == want) return r;
  return std::nullopt;
}

std::string range_card_text(const shot::RangeCard& card, int falling, int loads) {
  char line[160];
  std::string out = card.name + ": range card, bore level over flat ground\n";
  std::snprintf(line, sizeof line, "muzzle velocity %.0f m/s; %d of its %d loads fall, the rest fly flat\n",
                static_cast<double>(card.muzzle_velocity), falling, loads);
  out += line;
  out += "distance   drop (falling load)   time of flight\n";
  for (const shot::RangeRow& r : card.rows) {
    std::snprintf(line, sizeof line, "%6d m   %9.1f cm          %7.3f s\n", r.distance, static_cast<double>(r.drop * 100),
                  static_cast<double>(r.time));
    out += line;
  }
  if (!card.complete) out += "(the bullet did not reach the last distance)\n";
  return out;
}

void range_argument(CLI::App& sub, Options& o) {
  // The callback holds `o` by reference, so the options must outlive the parse.
  sub.add_option_function<std::string>("RIFLE", [&o](const std::string& s) { o.args = {s}; },
                                       "the rifle's number (0-9) or name")
      ->required()
      ->type_name("");
}

int run_range(const Options& o) {
  const std::string& arg = o.args.at(0);
  std::optional<int> rifle = rifle_by_name(arg);
  if (!rifle) {
    std::fprintf(stderr, "timberline: range: no rifle \"%s\"; the rifles are:%s\n", arg.c_str(), rifle_list().c_str());
    return 2;
  }
  shot::RangeCard card = rifle_range_card(*rifle);
  std::string text = range_card_text(card, falling_loads(*rifle), shooting_parts::kBulletTemplatesPerRifle);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace tl
