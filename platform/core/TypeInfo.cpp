/*
 * Finds types, fields and operations by name and converts between Value and concrete types. Field
 * and operation lookups walk from the class to its bases, so a derived entry hides a base one of
 * the same name. Text becomes a number only through parse_decimal, which parse_value and the
 * value_as functions share, so they agree on what a number looks like. A value_as conversion that
 * fails returns nothing rather than a default; parse_value instead keeps the text as it is.
 */
#include "platform/core/TypeInfo.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Object.h"

namespace tl {

TypeRegistry& TypeRegistry::get() {
  // Built on first use, so registrars in other source files can run in any order during static
  // initialisation.
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::find_field(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::find_op(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

bool TypeInfo::is_a(const TypeInfo& other) const {
  // Compares addresses, which works because type_of makes one TypeInfo per class.
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

namespace detail {
std::string describe_ref(const Object* o) { return o ? o->name : "null"; }
std::string describe_ref(const Component* c) {
  return c ? c->object().name + "." + c->type().name : "null";
}
}  // namespace detail

namespace {
std::string fmt_float(float f) {
  char buf[64];
  // Nine significant digits bring a finite float back exactly; 0.1f prints as 0.100000001 and 1.0f
  // as 1, which parse_value reads as an int.
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}
}  // namespace

std::string value_to_text(const Value& v) {
  struct V {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const { return fmt_float(f); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(Vec2 p) const { return "(" + fmt_float(p.x) + ", " + fmt_float(p.y) + ")"; }
    std::string operator()(Vec3 p) const {
      return "(" + fmt_float(p.x) + ", " + fmt_float(p.y) + ", " + fmt_float(p.z) + ")";
    }
  };
  return std::visit(V{}, v);
}

std::optional<double> parse_decimal(std::string_view text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // At least one digit is needed before the exponent: "5." and ".5" pass, "." and "e3" do not.
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise.
  const std::string s(text);
  const double x = std::strtod(s.c_str(), nullptr);
  // Overflow such as 1e999 arrives as infinity; a tiny negative such as -1e-999 underflows to
  // negative zero.
  if (!std::isfinite(x) || (x == 0 && std::signbit(x))) return std::nullopt;
  return x;
}

namespace {
// Whole numbers only, and only those an int holds.
std::optional<int> whole_int(double x) {
  // Written as a negated range so NaN fails too, and tested before the cast, which is undefined
  // out of range.
  if (!(x >= static_cast<double>(INT_MIN) && x <= static_cast<double>(INT_MAX)) || x != std::floor(x))
    return std::nullopt;
  return static_cast<int>(x);
}
}  // namespace

std::optional<int> value_as_int(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return *i;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (auto* f = std::get_if<float>(&v)) {
    // Fractions are cut toward zero as before; what an int cannot hold is refused.
    if (!std::isfinite(*f)) return std::nullopt;
    return whole_int(std::trunc(static_cast<double>(*f)));
  }
  if (auto* s = std::get_if<std::string>(&v)) {
    // Text must look like an integer: "3" gives 3, "3.0" and "1e2" give nothing, though the float
    // 3.7 gives 3.
    const bool integer_form = !s->empty() && s->find_first_of(".eE") == std::string::npos;
    if (const auto x = parse_decimal(*s); x && integer_form) return whole_int(*x);
  }
  return std::nullopt;
}

std::optional<float> value_as_float(const Value& v) {
  if (auto* f = std::get_if<float>(&v)) {
    if (!std::isfinite(*f)) return std::nullopt;
    return *f;
  }
  // Above 2^24 an int may be rounded: 16777217 becomes 16777216.
  if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
  if (auto* s = std::get_if<std::string>(&v)) {
    const auto x = parse_decimal(*s);
    if (x && std::fabs(*x) <= static_cast<double>(FLT_MAX)) return static_cast<float>(*x);
  }
  return std::nullopt;
}

std::optional<bool> value_as_bool(const Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int>(&v)) return *i != 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    // Only these spellings count: "True" or "2" gives nothing, though the int 2 is true.
    if (*s == "true" || *s == "1") return true;
    if (*s == "false" || *s == "0") return false;
  }
  return std::nullopt;
}

std::optional<std::string> value_as_text(const Value& v) {
  // Null has no text here, although value_to_text prints it as "null".
  if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
  return value_to_text(v);
}

std::optional<Vec2> value_as_vec2(const Value& v) {
  if (auto* p = std::get_if<Vec2>(&v)) return *p;
  if (auto* p = std::get_if<Vec3>(&v)) return Vec2{p->x, p->y};
  return std::nullopt;
}

std::optional<Vec3> value_as_vec3(const Value& v) {
  if (auto* p = std::get_if<Vec3>(&v)) return *p;
  if (auto* p = std::get_if<Vec2>(&v)) return Vec3{p->x, p->y, 0};
  return std::nullopt;
}

Value parse_value(const std::string& text) {
  if (text.empty()) return std::string();
  // Comes before the other tests so that quoted numbers and words stay text; the size test stops a
  // lone quote from matching itself twice.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  if (text == "true") return true;
  if (text == "false") return false;
  if (text == "null") return std::monostate{};
  if (text.front() == '(' && text.back() == ')') {
    std::vector<float> parts;
    std::string inner = text.substr(1, text.size() - 2);
    size_t start = 0;
    // The <= lets a trailing comma produce an empty last piece, so "(1,2,)" is refused and stays
    // text.
    while (start <= inner.size()) {
      size_t comma = inner.find(',', start);
      std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const size_t a = piece.find_first_not_of(" \t"), b = piece.find_last_not_of(" \t");
      const auto x = a == std::string::npos ? std::nullopt : parse_decimal(std::string_view(piece).substr(a, b - a + 1));
      if (!x || std::fabs(*x) > static_cast<double>(FLT_MAX)) return text;
      parts.push_back(static_cast<float>(*x));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (parts.size() == 2) return Vec2{parts[0], parts[1]};
    if (parts.size() == 3) return Vec3{parts[0], parts[1], parts[2]};
    return text;
  }
  // The suffix forces a float: "2f" gives 2.0f, where "2" gives the int 2.
  const bool suffix = text.size() > 1 && (text.back() == 'f' || text.back() == 'F');
  const std::string_view number = suffix ? std::string_view(text).substr(0, text.size() - 1) : std::string_view(text);
  if (const auto x = parse_decimal(number)) {
    const bool integer_form = !suffix && number.find_first_of(".eE") == std::string_view::npos;
    if (integer_form) {
      if (const auto i = whole_int(*x)) return *i;
    }
    if (std::fabs(*x) <= static_cast<double>(FLT_MAX)) return static_cast<float>(*x);
  }
  return text;
}

}  // namespace tl
