// The fonts an installed game draws with are its own; without them, the system's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/Fonts.h"

namespace tl {
namespace {

TEST(Fonts, TheGamesOwnFontsWinOverTheSystems) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(::testing::TempDir()) / "tl-fonts";
  fs::create_directories(dir);
  std::ofstream(dir / "DejaVuSans.ttf") << "x";
  setenv("TIMBERLINE_FONTS", dir.c_str(), 1);
  EXPECT_EQ(find_font("DejaVuSans.ttf", "/usr/share/x.ttf"), (dir / "DejaVuSans.ttf").string());
  EXPECT_EQ(find_font("Missing.ttf", "/usr/share/x.ttf"), "/usr/share/x.ttf");
  unsetenv("TIMBERLINE_FONTS");
  // The test program has no share/timberline/fonts beside it.
  EXPECT_EQ(find_font("DejaVuSans.ttf", "/usr/share/x.ttf"), "/usr/share/x.ttf");
}

}  // namespace
}  // namespace tl
