/*
 * Answers not-a-number, the infinities and both zeros by hand, then has std::to_chars write the
 * other values as plain decimal digits.
 */
#include "level/NumberText.h"

#include <charconv>
#include <cmath>

std::string shortest_number_text(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // no "-0"
  char buf[64];
  // Fixed notation keeps large figures readable ("15000", never "1.5e+04").
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (res.ec != std::errc()) return std::to_string(v);
  return std::string(buf, res.ptr);
}
