#pragma once
// The game's device log: plain lines, kept for scripts to search ("log contains") and,
// when asked, echoed to standard error as they come.
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class Log {
 public:
  void add(std::string_view line, bool echo);
  const std::vector<std::string>& lines() const { return lines_; }
  // Past this many lines the older half is dropped.
  size_t capacity = 20000;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tl
