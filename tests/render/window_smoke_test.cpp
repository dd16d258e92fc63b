// The game as the window shows it, drawn offscreen to PNG: the splash, the gameplay
// scene's loading screen and the mission briefing in play. Each picture must show
// something, and each must differ from the others.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/core/ContentRegistry.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Screenshot.h"
#include "render/Window.h"
#include "state/Global_Scripts.h"
#include "tests/render/offscreen_gl.h"

namespace tl {
namespace {

constexpr int W = 1280, H = 720;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  float lum(size_t i) const { return (0.299f * rgba[i * 4] + 0.587f * rgba[i * 4 + 1] + 0.114f * rgba[i * 4 + 2]) / 255.0f; }
  float variance() const {
    size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    double s = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
      s += lum(i);
      s2 += lum(i) * lum(i);
    }
    double m = s / static_cast<double>(n);
    return static_cast<float>(s2 / static_cast<double>(n) - m * m);
  }
  float difference(const Picture& o) const {
    double s = 0;
    for (size_t i = 0; i < rgba.size(); ++i) s += std::abs(int(rgba[i]) - int(o.rgba[i]));
    return static_cast<float>(s / static_cast<double>(rgba.size()) / 255.0);
  }
};

Picture load_png(const std::string& path) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &channels, 4);
  if (!data) return p;
  p.rgba.assign(data, data + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
  stbi_image_free(data);
  return p;
}

class WindowSmokeTest : public OffscreenGlTest<WindowSmokeTest> {
 protected:
  void SetUp() override {
    OffscreenGlTest::SetUp();
    if (HasFatalFailure()) return;
    dev.set_memory_mb_override(3000);
    ContentRegistry::install_headless(e, *store, dev);
    Global_Scripts::reset_for_new_run();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1.0f / 60);
  }
  // Draws the game as it stands, writes the PNG and reads it back from the file.
  Picture shot(const std::string& name) {
    SceneView view(renderer_);
    DrawList list;
    view.build(e, W, H, list);
    renderer_->render(list, W, H);
    std::string path = ::testing::TempDir() + "window-smoke-" + name + ".png", err;
    EXPECT_TRUE(save_screenshot(*renderer_, path, &err)) << err;
    Picture p = load_png(path);
    EXPECT_EQ(p.w, W) << path;
    EXPECT_EQ(p.h, H) << path;
    return p;
  }

  Engine e;
  std::unique_ptr<Store> store = Store::in_memory();
  Device dev;
};

TEST_F(WindowSmokeTest, SplashLoadingScreenAndBriefingLookLikeAGame) {
  e.open_scene(e.scene_name_at(0));
  frames(30);
  Picture splash = shot("splash");

  e.open_scene("Game_Play");
  frames(2);
  ASSERT_NE(e.find("GPLoadingPanel"), nullptr) << "the gameplay scene opens behind its loading screen";
  Picture loading = shot("loading");

  Object* briefing = nullptr;
  for (int i = 0; i < 60 * 60 && !briefing; ++i) {
    frames(1);
    briefing = e.find("ObjectivePanel");
  }
  ASSERT_NE(briefing, nullptr) << "the mission briefing never came up";
  frames(120);  // the mission text types itself out
  Picture gameplay = shot("gameplay");

  struct Named {
    const char* name;
    const Picture* p;
  } all[] = {{"splash", &splash}, {"loading", &loading}, {"gameplay", &gameplay}};
  for (auto& a : all) {
    ASSERT_FALSE(a.p->rgba.empty()) << a.name;
    EXPECT_GT(a.p->variance(), 0.002f) << a.name << " is blank";
  }
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = i + 1; j < 3; ++j)
      EXPECT_GT(all[i].p->difference(*all[j].p), 0.02f) << all[i].name << " and " << all[j].name << " look the same";
  // The briefing is drawn over the hunting ground: the world shows through.
  EXPECT_GT(gameplay.variance(), loading.variance());
}

}  // namespace
}  // namespace tl
