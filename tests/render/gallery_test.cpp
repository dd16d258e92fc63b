// The gallery sheet is drawn with no display at all: every picture on it shows its subject.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "render/Gallery.h"
#include "content/animals/AnimalKinds.h"
#include "content/shooting/RifleTable.h"

namespace tl {
namespace {

TEST(Gallery, DrawsEveryAnimalAndRifleWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string path = ::testing::TempDir() + "gallery-test.png", err;
  GallerySheet sheet;
  ASSERT_TRUE(render_gallery(path, &sheet, &err)) << err;
  // Side and front of each animal at both levels of detail, and each rifle once.
  EXPECT_EQ(sheet.cells, kAnimalKindCount * 4 + rifle_count());
  EXPECT_EQ(sheet.empty_cells, 0) << "a picture shows only the backdrop";
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(data, nullptr) << "the sheet is a PNG file";
  stbi_image_free(data);
  EXPECT_EQ(w, sheet.width);
  EXPECT_EQ(h, sheet.height);
}

}  // namespace
}  // namespace tl
