// The interface pictures drawn in code: every listed name draws something, others do not.
#include <gtest/gtest.h>

#include "render/UiSprites.h"

namespace tl {
namespace {

TEST(WindowSprites, EveryListedPictureDrawsAndOthersAreUnknown) {
  for (const std::string& name : ui_sprite_names()) {
    Image8 img;
    ASSERT_TRUE(make_ui_sprite(name, img)) << name;
    ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4) << name;
    // Some pixels are drawn and the picture is not one flat colour.
    int lo = 255, hi = 0, opaque = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
      int l = (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2]) / 3 * img.rgba[i + 3] / 255;
      lo = std::min(lo, l);
      hi = std::max(hi, l);
      opaque += img.rgba[i + 3] > 128;
    }
    EXPECT_GT(opaque, 0) << name;
    EXPECT_GT(hi - lo, 40) << name << " is flat";
  }
  Image8 img;
  EXPECT_FALSE(make_ui_sprite("rifle_", img));
  EXPECT_FALSE(make_ui_sprite("flag_xx", img));
  EXPECT_FALSE(make_ui_sprite("nothing", img));
}

}  // namespace
}  // namespace tl
