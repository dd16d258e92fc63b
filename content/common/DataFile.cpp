/*
 * Turns parsed TOML into range-checked values, or throws a DataError that carries file and line.
 * DataFile::each wraps every table of a top-level array in an Entry, hands it to the callback,
 * then calls finish. The typed getters go through need, which records the key as used, and finish
 * refuses whatever was not recorded. An Entry only points at its table, so the parsed file must
 * outlive it.
 */
#include "content/common/DataFile.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace tl::data {

namespace {

std::string quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

// Streamed rather than built with to_string, so a bound of 0.5 reads "0.5" and not "0.500000".
std::string range_text(double lo, double hi) {
  std::ostringstream s;
  s << lo << " to " << hi;
  return s.str();
}

const char* type_name(toml::node_type t) {
  switch (t) {
    case toml::node_type::string: return "a text";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::array: return "a list";
    case toml::node_type::table: return "a table";
    default: return "a date or time";
  }
}

// A number from an integer or floating-point node; false for anything else.
bool as_number(const toml::node& n, double& out) {
  if (auto i = n.as_integer()) {
    out = static_cast<double>(i->get());
    return true;
  }
  if (auto f = n.as_floating_point()) {
    out = f->get();
    return true;
  }
  return false;
}

}  // namespace

// Keeps the table's address, not a copy; the table must outlive this entry.
Entry::Entry(const toml::table& table, std::string file) : table_(&table), file_(std::move(file)) {}

int Entry::line() const { return static_cast<int>(table_->source().begin.line); }

bool Entry::has(std::string_view key) const { return table_->contains(key); }

// A null node, or one whose source line is 0, falls back to the line of the entry itself.
void Entry::fail_at(const toml::node* node, const std::string& reason) const {
  int line = node && node->source().begin.line ? static_cast<int>(node->source().begin.line) : this->line();
  throw DataError(file_ + ":" + std::to_string(line) + ": " + reason);
}

void Entry::fail(std::string_view key, const std::string& reason) const { fail_at(table_->get(key), reason); }
void Entry::fail(const std::string& reason) const { fail_at(nullptr, reason); }

// Marks the key before looking it up. A new getter that read table_ directly would leave its key
// unmarked, and finish would then refuse a valid file.
const toml::node& Entry::need(std::string_view key) {
  used_.insert(std::string(key));
  const toml::node* n = table_->get(key);
  if (!n) fail_at(nullptr, "missing key " + quoted(key));
  return *n;
}

int Entry::integer(std::string_view key, int lo, int hi) {
  const toml::node& n = need(key);
  auto v = n.as_integer();
  if (!v) fail_at(&n, quoted(key) + " must be an integer, not " + type_name(n.type()));
  // Compared at the full 64 bits before narrowing, so 4294967297 is refused instead of wrapping to
  // 1.
  if (v->get() < lo || v->get() > hi)
    fail_at(&n, quoted(key) + " is " + std::to_string(v->get()) + ", outside " + range_text(lo, hi));
  return static_cast<int>(v->get());
}

// The fallback is returned without a range check, so a caller may pass a value outside lo..hi to
// mean "not given".
int Entry::integer_or(std::string_view key, int fallback, int lo, int hi) {
  if (!has(key)) return fallback;
  return integer(key, lo, hi);
}

float Entry::number(std::string_view key, float lo, float hi) {
  const toml::node& n = need(key);
  double v = 0;
  if (!as_number(n, v)) fail_at(&n, quoted(key) + " must be a number, not " + type_name(n.type()));
  // Written as a negated "inside" test so that nan, which TOML allows, is refused too; v < lo || v
  // > hi would let it through.
  if (!(v >= lo && v <= hi)) {
    std::ostringstream s;
    s << quoted(key) << " is " << v << ", outside " << range_text(lo, hi);
    fail_at(&n, s.str());
  }
  return static_cast<float>(v);
}

float Entry::number_or(std::string_view key, float fallback, float lo, float hi) {
  if (!has(key)) return fallback;
  return number(key, lo, hi);
}

bool Entry::boolean(std::string_view key) {
  const toml::node& n = need(key);
  auto v = n.as_boolean();
  if (!v) fail_at(&n, quoted(key) + " must be true or false, not " + type_name(n.type()));
  return v->get();
}

bool Entry::boolean_or(std::string_view key, bool fallback) {
  if (!has(key)) return fallback;
  return boolean(key);
}

std::string Entry::text(std::string_view key) {
  const toml::node& n = need(key);
  auto v = n.as_string();
  if (!v) fail_at(&n, quoted(key) + " must be a text, not " + type_name(n.type()));
  return v->get();
}

std::string Entry::text_or(std::string_view key, std::string fallback) {
  if (!has(key)) return fallback;
  return text(key);
}

// The match is exact, including case, and the result is a position in `names`: reordering that
// list changes what callers get. For names {"a", "b"}, the text "b" gives 1. No return follows the
// last line because fail always throws.
int Entry::choice(std::string_view key, const std::vector<std::string_view>& names) {
  std::string v = text(key);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == v) return static_cast<int>(i);
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + std::string(names[i]);
  fail(key, quoted(key) + " is \"" + v + "\", not one of " + list);
}

int Entry::choice_or(std::string_view key, int fallback, const std::vector<std::string_view>& names) {
  if (!has(key)) return fallback;
  return choice(key, names);
}

// Does not mark the key; numbers and rows have already done so through need. Errors point at the
// element itself, which helps when a list spans several lines.
float Entry::element(std::string_view key, const toml::node& e, float lo, float hi) const {
  double v = 0;
  if (!as_number(e, v)) fail_at(&e, quoted(key) + " must hold numbers, not " + type_name(e.type()));
  if (!(v >= lo && v <= hi)) {
    std::ostringstream s;
    s << quoted(key) << " holds " << v << ", outside " << range_text(lo, hi);
    fail_at(&e, s.str());
  }
  return static_cast<float>(v);
}

std::vector<float> Entry::numbers(std::string_view key, size_t min_len, size_t max_len, float lo, float hi) {
  const toml::node& n = need(key);
  const toml::array* a = n.as_array();
  if (!a) fail_at(&n, quoted(key) + " must be a list of numbers, not " + type_name(n.type()));
  // Length is checked before the elements, so a list of the wrong size is reported as such even if
  // it also holds bad values.
  if (a->size() < min_len || a->size() > max_len) {
    std::string want = min_len == max_len ? std::to_string(min_len) : std::to_string(min_len) + " to " + std::to_string(max_len);
    fail_at(&n, quoted(key) + " has " + std::to_string(a->size()) + " numbers, wants " + want);
  }
  std::vector<float> out;
  for (const toml::node& e : *a) out.push_back(element(key, e, lo, hi));
  return out;
}

// Only the width of the inner lists is fixed. An empty outer list gives an empty result, so a
// caller that needs rows must check for them.
std::vector<std::vector<float>> Entry::rows(std::string_view key, size_t width, float lo, float hi) {
  const toml::node& n = need(key);
  const toml::array* a = n.as_array();
  if (!a) fail_at(&n, quoted(key) + " must be a list, not " + type_name(n.type()));
  std::vector<std::vector<float>> out;
  for (const toml::node& row : *a) {
    const toml::array* r = row.as_array();
    // The null test comes first, since a row that is not a list has no size to ask for.
    if (!r || r->size() != width)
      fail_at(&row, quoted(key) + " must hold lists of " + std::to_string(width) + " numbers");
    std::vector<float> values;
    for (const toml::node& e : *r) values.push_back(element(key, e, lo, hi));
    out.push_back(std::move(values));
  }
  return out;
}

std::vector<std::string> Entry::texts(std::string_view key) {
  const toml::node& n = need(key);
  const toml::array* a = n.as_array();
  if (!a) fail_at(&n, quoted(key) + " must be a list of texts, not " + type_name(n.type()));
  std::vector<std::string> out;
  for (const toml::node& e : *a) {
    auto s = e.as_string();
    if (!s) fail_at(&e, quoted(key) + " must hold texts, not " + type_name(e.type()));
    out.push_back(s->get());
  }
  return out;
}

// Each sub-entry keeps its own set of used keys, so the same key name in two tables is checked
// separately. The outer key is marked by need.
void Entry::each(std::string_view key, const std::function<void(Entry&)>& fn) {
  if (!has(key)) return;
  const toml::node& n = need(key);
  const toml::array* a = n.as_array();
  if (!a) fail_at(&n, quoted(key) + " must be a list of tables, not " + type_name(n.type()));
  for (const toml::node& e : *a) {
    const toml::table* t = e.as_table();
    if (!t) fail_at(&e, quoted(key) + " must hold tables, not " + type_name(e.type()));
    Entry sub(*t, file_);
    fn(sub);
    sub.finish();
  }
}

// Stops at the first unread key. Call it only after the last read, or keys still to be read count
// as unknown.
void Entry::finish() const {
  for (auto&& [k, v] : *table_)
    if (!used_.contains(k.str())) fail_at(&v, "unknown key " + quoted(k.str()));
}

DataFile DataFile::load(const std::filesystem::path& path) {
  std::string name = path.string();
  std::error_code ec;
  // The error_code overload reports failure as false instead of throwing, so a folder or an
  // unreachable path also ends in a DataError.
  if (!std::filesystem::is_regular_file(path, ec)) throw DataError(name + ":0: no such file");
  try {
    return DataFile(toml::parse_file(name), name);
  } catch (const toml::parse_error& e) {
    // Rethrown as DataError so callers have one type to catch for both syntax and content errors.
    throw DataError(name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
}

DataFile DataFile::parse(std::string_view text, std::string name) {
  try {
    return DataFile(toml::parse(text, name), name);
  } catch (const toml::parse_error& e) {
    throw DataError(name + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
}

void DataFile::each(std::string_view key, const std::function<void(Entry&)>& fn) {
  // Serves only to raise errors with a line number; finish is not called on it, as the loop below
  // checks the top-level keys.
  Entry top(table_, name_);
  const toml::node* n = table_.get(key);
  if (!n) throw DataError(name_ + ":1: no [[" + std::string(key) + "]] entries");
  const toml::array* a = n->as_array();
  // is_array_of_tables is false for an empty array, so `key = []` is refused here and the callback
  // runs at least once for an accepted file.
  if (!a || !a->is_array_of_tables())
    top.fail(key, "'" + std::string(key) + "' must be written as [[" + std::string(key) + "]] entries");
  // Runs before any callback, so a stray top-level key stops the file before an entry is read.
  for (auto&& [k, v] : table_)
    if (k.str() != key) top.fail(k.str(), "unknown key '" + std::string(k.str()) + "'");
  for (const toml::node& e : *a) {
    // The dereference relies on the array-of-tables check above.
    Entry entry(*e.as_table(), name_);
    fn(entry);
    entry.finish();
  }
}

std::filesystem::path content_dir() {
  namespace fs = std::filesystem;
  // A non-empty variable wins outright, without looking for levels.toml in it; an empty one counts
  // as unset.
  if (const char* env = std::getenv("TIMBERLINE_CONTENT"); env && *env) return fs::path(env);
  std::vector<fs::path> candidates;
  std::error_code ec;
  // If the link can't be read, the two folders relative to the program are left out.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(exe.parent_path() / "data");
    candidates.push_back(exe.parent_path() / ".." / "share" / "timberline" / "data");
  }
  candidates.push_back(fs::path(TL_CONTENT_SOURCE_DIR));
  for (const fs::path& c : candidates)
    if (fs::is_regular_file(c / "levels.toml", ec)) return c;
  // With no match the source folder is returned anyway, so the failure surfaces when a file is
  // loaded from it.
  return candidates.back();
}

}  // namespace tl::data
