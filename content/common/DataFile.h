#pragma once
// Content data files (levels, rifles, animal kinds) are TOML, read once at start.
//
// Contract: every read names its key and its allowed range; a file that breaks it is
// refused whole with one DataError whose text reads "file:line: reason", the line being
// the bad value's, or the entry's header when a key is missing. An entry must use every
// key it has: a key nobody reads is a typo ("unknown key"), never silently ignored.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace tl::data {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One table of a data file: a top-level entry such as a [[level]], or an inline table in it.
class Entry {
 public:
  Entry(const toml::table& table, std::string file);

  bool has(std::string_view key) const;

  int integer(std::string_view key, int lo, int hi);
  int integer_or(std::string_view key, int fallback, int lo, int hi);
  // Accepts integers too: `time = 90` is as good as `time = 90.0`.
  float number(std::string_view key, float lo, float hi);
  float number_or(std::string_view key, float fallback, float lo, float hi);
  bool boolean(std::string_view key);
  bool boolean_or(std::string_view key, bool fallback);
  std::string text(std::string_view key);
  std::string text_or(std::string_view key, std::string fallback);
  // A text that must be one of `names`; returns its index.
  int choice(std::string_view key, const std::vector<std::string_view>& names);
  int choice_or(std::string_view key, int fallback, const std::vector<std::string_view>& names);

  // An array of numbers, each in lo..hi, with min_len..max_len elements.
  std::vector<float> numbers(std::string_view key, size_t min_len, size_t max_len, float lo, float hi);
  // An array of number arrays of one fixed width ([[x, z], [x, z]]).
  std::vector<std::vector<float>> rows(std::string_view key, size_t width, float lo, float hi);
  std::vector<std::string> texts(std::string_view key);
  // An array of tables (inline `{...}` or `[[entry.key]]`); each is checked for unknown
  // keys once `fn` returns. A missing key is an empty list.
  void each(std::string_view key, const std::function<void(Entry&)>& fn);

  // Refuses the entry at `key`'s line (the entry's own line when the key is absent).
  [[noreturn]] void fail(std::string_view key, const std::string& reason) const;
  [[noreturn]] void fail(const std::string& reason) const;
  // Refuses any key that no read asked for.
  void finish() const;

  int line() const;
  const std::string& file() const { return file_; }

 private:
  const toml::node& need(std::string_view key);
  // One number of the list under `key`, in lo..hi.
  float element(std::string_view key, const toml::node& e, float lo, float hi) const;
  [[noreturn]] void fail_at(const toml::node* node, const std::string& reason) const;

  const toml::table* table_;
  std::string file_;
  std::set<std::string, std::less<>> used_;
};

class DataFile {
 public:
  // Throws DataError for a missing file or a TOML syntax error (with its line).
  static DataFile load(const std::filesystem::path& path);
  // `name` stands for the file in messages.
  static DataFile parse(std::string_view text, std::string name);

  // Runs `fn` on every table of the top-level array `key` ([[key]]), then checks it for
  // unknown keys. Refuses a file without one, or with other top-level keys.
  void each(std::string_view key, const std::function<void(Entry&)>& fn);
  // One row per [[key]] entry, in file order, each made by `read`.
  template <class Read>
  auto rows(std::string_view key, Read read) {
    std::vector<decltype(read(std::declval<Entry&>()))> out;
    each(key, [&](Entry& e) { out.push_back(read(e)); });
    return out;
  }
  // The file's top level as one entry, for files that are not a list.
  Entry root() const { return Entry(table_, name_); }
  const std::string& name() const { return name_; }

 private:
  DataFile(toml::table table, std::string name) : table_(std::move(table)), name_(std::move(name)) {}
  toml::table table_;
  std::string name_;
};

// Row `i` of a table read from a data file, clamped into it (a data file is never empty).
template <class Row>
const Row& clamped_row(const std::vector<Row>& rows, int i) {
  return rows[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(rows.size()) - 1))];
}

// The folder the shipped data files are read from: $TIMBERLINE_CONTENT when set, else the
// first of <program dir>/data, <program dir>/../share/timberline/data and the source
// tree's content/data that holds levels.toml.
std::filesystem::path content_dir();

}  // namespace tl::data
