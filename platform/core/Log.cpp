#include "platform/core/Log.h"

#include <cstdio>

namespace tl {

void Log::add(std::string_view line, bool echo) {
  if (lines_.size() >= capacity) lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(capacity / 2));
  lines_.emplace_back(line);
  if (echo) {
    // Standard error: standard output is kept for what a command prints as its result.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace tl
