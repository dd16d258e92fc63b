/*
 * Probes the disk for a font with error codes instead of exceptions, and hands back the fallback
 * path without checking that it exists.
 */
#include "render/Fonts.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tl {

std::string find_font(const std::string& file, const std::string& system_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* dir = std::getenv("TIMBERLINE_FONTS"); dir && *dir) {
    fs::path p = fs::path(dir) / file;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two parents up from the binary: /opt/t/bin/game gives /opt/t.
    fs::path p = exe.parent_path().parent_path() / "share" / "timberline" / "fonts" / file;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return system_path;
}

}  // namespace tl
