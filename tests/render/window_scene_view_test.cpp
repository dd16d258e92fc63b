// What the window draws from the live game: cameras and their looks, meshes, widgets and
// the house ads. Pure data: the scene view needs no GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "level/LevelsHandler.h"
#include "platform/ads/HouseAdNetwork.h"
#include "platform/ads/ServiceSet.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/MeshData.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/SceneView.h"
#include "render/Text.h"
#include "state/Global_Scripts.h"

namespace tl {
namespace {

// Builds draw lists from live scenes and checks the cameras, meshes and interface commands in
// them. SceneView reads the engine's active scene, render settings and services, and fills a
// DrawList; most tests set up objects by hand, build once and inspect the result. This helper
// picks the commands of one type out of the interface list, keeping their drawing order. The
// pointers it returns point into that list, so they are good only until it is rebuilt or
// destroyed.
template <class T>
std::vector<const T*> commands(const DrawList& d) {
  std::vector<const T*> out;
  for (auto& c : d.ui)
    if (auto* t = std::get_if<T>(&c)) out.push_back(t);
  return out;
}

// A hand-built scene: two cameras, a few meshes and a canvas.
class SceneViewTest : public ::testing::Test {
 protected:
  Engine e;
  // One unit box shared by the meshes, which tests tell apart by place, material and looks.
  std::shared_ptr<MeshData> box = std::make_shared<MeshData>(meshgen::box({1, 1, 1}, Color::white()));
  Object* canvas = nullptr;

  void SetUp() override {
    e.echo_log = false;
    // The scene starts empty; objects are created after it is open.
    e.register_scene("View", 0, [](Scene&) {});
    e.open_scene("View");
    canvas = &scene().create("Canvas");
    canvas->add<Canvas>();
    canvas->add<RectTransform>();
  }
  Scene& scene() { return *e.active_scene(); }
  // Each mesh gets a material of its own, so changing one leaves the others alone. With a parent,
  // the world position is set after parenting.
  MeshRenderer& mesh(const std::string& name, Vec3 at, Object* parent = nullptr) {
    Object& o = scene().create(name, parent);
    o.set_position(at);
    auto& mr = o.add<MeshRenderer>();
    mr.mesh = box;
    mr.set_material(make_material(name, Color{0.2f, 0.4f, 0.6f, 1}));
    return mr;
  }
  Object& widget(const std::string& name, Vec2 anchor, Vec2 pos, Vec2 sz, Object* parent = nullptr) {
    Object& o = scene().create(name, parent ? parent : canvas);
    o.add<RectTransform>().place(anchor, pos, sz);
    return o;
  }
  // Starts from a new SceneView and an empty list on each call, so nothing carries over between
  // builds.
  DrawList build(int w = 1280, int h = 720) {
    SceneView v;
    DrawList d;
    v.build(e, w, h, d);
    return d;
  }
};

TEST_F(SceneViewTest, CamerasInDepthOrderWithTheirSettingsAndEffects) {
  // Created before the back camera although its depth is higher, so the result shows sorting by
  // depth and not creation order.
  Object& front = scene().create("Front");
  auto& a = front.add<Camera>();
  a.depth = 5;
  a.clear_flags = CameraClear::DepthOnly;
  a.culling_mask = 1u << 8;
  a.viewport_x = 0.5f;
  a.viewport_w = 0.5f;
  auto& blur = front.add<RadialBlurEffect>();
  blur.amount = 0.3f;
  Object& back = scene().create("Back");
  back.set_position({1, 2, 3});
  auto& b = back.add<Camera>();
  b.depth = -1;
  b.field_of_view = 30;
  b.far_clip = 800;
  back.add<RadialBlurEffect>().set_enabled(false);
  // Two ways for a camera to be out of use: the component disabled, or its object inactive.
  // Neither may appear in the list.
  scene().create("Off").add<Camera>().set_enabled(false);
  Object& hidden = scene().create("Hidden");
  hidden.add<Camera>();
  hidden.set_active(false);

  DrawList d = build();
  ASSERT_EQ(d.cameras.size(), 2u);
  const CameraView& first = d.cameras[0];
  EXPECT_EQ(first.depth, -1);
  EXPECT_EQ(first.fov, 30);
  EXPECT_EQ(first.far_clip, 800);
  EXPECT_EQ(first.clear, ClearMode::Sky);
  EXPECT_NEAR(distance(first.position, {1, 2, 3}), 0, 1e-5f);
  EXPECT_EQ(first.effects.radial_blur, 0) << "a disabled effect does nothing";
  const CameraView& second = d.cameras[1];
  EXPECT_EQ(second.clear, ClearMode::DepthOnly);
  EXPECT_EQ(second.culling_mask, 1u << 8);
  EXPECT_EQ(second.viewport_x, 0.5f);
  EXPECT_FLOAT_EQ(second.effects.radial_blur, 0.3f);
}

TEST_F(SceneViewTest, MeshesWithTheirPlaceMaterialAndLooks) {
  MeshRenderer& water = mesh("Water", {10, 0, 5});
  water.object().layer = 4;
  water.draw_distance = 120;
  water.material()->main_texture = "";
  water.material()->set_texture_offset("_MainTex", {0.25f, 0.5f});
  mesh("Off", {}).set_enabled(false);
  mesh("Gone", {}).object().set_active(false);
  Object& deer = scene().create("Deer");
  // The signature sits on the parent, which has no mesh; the child's mesh must pick it up.
  deer.add<ThermalSignature>();
  mesh("Leg", {0, 1, 0}, &deer);
  Object& picked = scene().create("Picked");
  auto& ol = picked.add<OutlineEffect>();
  ol.color = Color::green();
  mesh("Crate", {}, &picked);
  Object& unpicked = scene().create("Unpicked");
  unpicked.add<OutlineEffect>().set_enabled(false);
  mesh("Plain", {}, &unpicked);
  scene().create("Cam").add<Camera>();

  DrawList d = build();
  // Water, Leg, Crate and Plain remain out of six.
  ASSERT_EQ(d.meshes.size(), 4u) << "disabled renderers and inactive objects are left out";
  // Instances are looked up by world position. Crate and Plain share the origin, so the outline is
  // checked by counting and not through this lookup.
  auto find = [&](Vec3 at) -> const MeshInstance* {
    for (auto& m : d.meshes)
      if (distance(m.world.transform_point({}), at) < 1e-4f) return &m;
    return nullptr;
  };
  const MeshInstance* w = find({10, 0, 5});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->layer, 4);
  EXPECT_EQ(w->draw_distance, 120);
  EXPECT_EQ(w->material.texture_offset.y, 0.5f) << "the water's scrolling offset";
  EXPECT_FLOAT_EQ(w->material.color.b, 0.6f);
  EXPECT_FALSE(w->material.emissive);
  const MeshInstance* leg = find({0, 1, 0});
  ASSERT_NE(leg, nullptr);
  EXPECT_TRUE(leg->material.emissive) << "a warm body's parts glow in the thermal look";
  int outlined = 0;
  for (auto& m : d.meshes) outlined += m.outline;
  EXPECT_EQ(outlined, 1) << "only the enabled outline's meshes";
  ASSERT_EQ(d.cameras.size(), 1u);
  // The camera has no outline component itself; the outlined object in the scene switches the
  // effect on and passes its colour along.
  EXPECT_TRUE(d.cameras[0].effects.outline);
  EXPECT_EQ(d.cameras[0].effects.outline_color.g, 1);
}

TEST_F(SceneViewTest, SkyFogAndLightFromTheRenderSettings) {
  auto sky = make_material("Sky", Color{0.4f, 0.5f, 0.8f, 1});
  sky->set_float("_Rotation", 37);
  sky->set_float("_Exposure", 0.85f);
  e.render_settings.skybox = sky;
  e.render_settings.fog = true;
  e.render_settings.fog_start = 30;
  e.render_settings.fog_end = 300;
  Object& sun = scene().create("Sun");
  sun.set_rotation(Quat::euler(50, 30, 0));
  sun.add<Light>().intensity = 0.8f;

  DrawList d = build();
  EXPECT_EQ(d.sky.rotation, 37);
  // A material exposure of 0.85 must come out as 1.
  EXPECT_FLOAT_EQ(d.sky.exposure, 1) << "the skies' usual exposure is plain daylight";
  EXPECT_EQ(d.fog.mode, FogMode::Linear);
  EXPECT_EQ(d.fog.end, 300);
  EXPECT_NEAR(distance(d.light.direction, sun.forward()), 0, 1e-5f);
  EXPECT_FLOAT_EQ(d.light.intensity, 0.8f);

  // A storm between flashes, then the flash.
  sky->set_float("_Exposure", 0.5f);
  DrawList storm = build();
  sky->set_float("_Exposure", 0.85f);
  DrawList flash = build();
  EXPECT_LT(storm.sky.exposure, 0.7f);
  EXPECT_GT(flash.sky.exposure, storm.sky.exposure * 1.5f) << "lightning shows in the sky";
  EXPECT_GT(flash.light.intensity, storm.light.intensity * 1.5f) << "and on the land";
}

TEST_F(SceneViewTest, WidgetsWhereTheirRectanglesPutThem) {
  // At the reference size the centre is (150, 40), so the top left corner is (50, 30); doubled for
  // 2560 x 1440 that is (100, 60).
  Object& bar = widget("Bar", {0, 1}, {150, -40}, {200, 20});
  auto& img = bar.add<Image>();
  img.image_type = ImageType::Filled;
  img.fill_method = FillMethod::Radial360;
  img.set_fill_amount(0.25f);
  img.color = Color::red();
  Object& label = widget("Label", {0.5f, 0.5f}, {}, {300, 50});
  auto& t = label.add<Text>();
  t.text = "HELLO";
  t.font_size = 30;
  t.alignment = TextAnchor::UpperRight;
  Object& off = widget("Off", {0.5f, 0.5f}, {}, {10, 10});
  off.add<Image>();
  off.set_active(false);
  Object& dead = widget("Dead", {0.5f, 0.5f}, {0, -200}, {100, 40});
  dead.add<Image>().color = Color::white();
  dead.add<Button>().interactable = false;

  DrawList d = build(2560, 1440);
  auto quads = commands<UiQuad>(d);
  // The bar and the dead button; the label comes out as a text command instead.
  ASSERT_EQ(quads.size(), 2u) << "inactive widgets are not drawn";
  EXPECT_FLOAT_EQ(quads[0]->rect.x, 100);  // (150 - 100) * 2 at twice the reference size
  EXPECT_FLOAT_EQ(quads[0]->rect.y, 60);
  EXPECT_FLOAT_EQ(quads[0]->rect.w, 400);
  EXPECT_EQ(quads[0]->fill, FillMode::Radial360);
  EXPECT_FLOAT_EQ(quads[0]->fill_amount, 0.25f);
  // The image was set to full white, so the lower alpha comes from the button being out of use.
  EXPECT_LT(quads[1]->color.a, 0.6f) << "a button that cannot be pressed looks faded";
  auto texts = commands<UiText>(d);
  ASSERT_EQ(texts.size(), 1u);
  // The font size scales with the canvas: 30 x 2.
  EXPECT_FLOAT_EQ(texts[0]->font_size, 60);
  EXPECT_EQ(texts[0]->halign, HAlign::Right);
  EXPECT_EQ(texts[0]->valign, VAlign::Top);
}

TEST_F(SceneViewTest, ScrollViewClipsItsContent) {
  Object& view = widget("Scroll", {0.5f, 0.5f}, {}, {400, 200});
  view.add<Image>();
  // The row has no image and adds no command of its own.
  Object& row = widget("Row", {0.5f, 0.5f}, {}, {1200, 200}, &view);
  view.add<ScrollRect>().content = row.ref();
  widget("Item", {0.5f, 0.5f}, {}, {100, 100}, &row).add<Image>();
  widget("After", {0, 0}, {50, 50}, {20, 20}).add<Image>();

  DrawList d = build();
  // In order: the view's own quad, push clip, the item, pop clip, and the widget after the view.
  ASSERT_EQ(d.ui.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<UiQuad>(d.ui[0]));
  ASSERT_TRUE(std::holds_alternative<UiPushClip>(d.ui[1]));
  const Rect& clip = std::get<UiPushClip>(d.ui[1]).rect;
  // A 400 wide view centred on 640 starts at 640 - 200 = 440.
  EXPECT_FLOAT_EQ(clip.x, 440);
  EXPECT_FLOAT_EQ(clip.w, 400);
  EXPECT_TRUE(std::holds_alternative<UiQuad>(d.ui[2])) << "the item in the row";
  EXPECT_TRUE(std::holds_alternative<UiPopClip>(d.ui[3]));
  EXPECT_TRUE(std::holds_alternative<UiQuad>(d.ui[4])) << "widgets after the view are not clipped";
}

// "<size=N>" is in canvas units like the font size: it grows with the window.
TEST_F(SceneViewTest, RichTextSizeTagDrawnAtTheLargerSize) {
  Object& o = widget("Percent", {0.5f, 0.5f}, {}, {400, 200});
  auto& t = o.add<Text>();
  t.text = "<size=35>42%</size>";
  t.font_size = 20;
  TextEngine fonts;
  ASSERT_TRUE(fonts.ok()) << fonts.error();
  // Measures the tallest glyph of the laid-out text, so the tag is judged by what would be drawn
  // and not by the string.
  auto glyph_height = [&](const UiText& u) {
    TextStyle st;
    st.size = u.font_size;
    TextLayout l = fonts.layout(u.text, st, u.rect);
    float h = 0;
    for (auto& g : l.glyphs) h = std::max(h, g.rect.h);
    return h;
  };
  auto plain = [&](float size) {
    TextStyle st;
    st.size = size;
    // The box is far larger than the text, so its size does not limit the layout.
    TextLayout l = fonts.layout("42%", st, {0, 0, 1000, 1000});
    float h = 0;
    for (auto& g : l.glyphs) h = std::max(h, g.rect.h);
    return h;
  };
  for (int scale : {1, 2}) {
    DrawList d = build(1280 * scale, 720 * scale);
    auto texts = commands<UiText>(d);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(glyph_height(*texts[0]), plain(35.0f * static_cast<float>(scale)), 1.0f) << "scale " << scale;
    // 35 / 20 is 1.75, so a tag that was ignored would stay below this 1.5 limit. At scale 2 the
    // glyphs must match size 70.
    EXPECT_GT(glyph_height(*texts[0]), plain(20.0f * static_cast<float>(scale)) * 1.5f);
  }
  // A tag without a number passes through unchanged.
  EXPECT_EQ(scale_size_tags("<size=35>42%</size> <size=x>", 2), "<size=70>42%</size> <size=x>");
}

TEST_F(SceneViewTest, HouseAdsDrawnOverTheGame) {
  HouseAdConfig cfg;
  cfg.banner_load_seconds = 0.1;
  cfg.interstitial_load_seconds = 0.1;
  HouseAdNetwork ads(cfg);
  ServiceSet services;
  services.ads = &ads;
  e.services = &services;
  ads.initialize("test");
  auto banner = ads.create_banner("b", AdSize::Banner, AdPosition::Top);
  banner->load();
  banner->show();
  auto inter = ads.create_interstitial("i");
  inter->load();
  // Time in the ad network moves only by this call here; one second finishes both 0.1 second
  // loads.
  ads.advance(1);
  ASSERT_TRUE(inter->is_loaded());
  widget("Game", {0.5f, 0.5f}, {}, {100, 100}).add<Image>();

  DrawList d = build();
  auto quads = commands<UiQuad>(d);
  ASSERT_GE(quads.size(), 2u);
  // The game's image is the first quad and the banner the second, centred at (1280 - 320) / 2 =
  // 480.
  EXPECT_FLOAT_EQ(quads[1]->rect.w, 320) << "the banner comes after the game's widgets";
  EXPECT_FLOAT_EQ(quads[1]->rect.x, 480);

  inter->show();
  d = build();
  // The old pointers refer to the list just replaced, so they have to be collected again.
  quads = commands<UiQuad>(d);
  auto full = std::find_if(quads.begin(), quads.end(), [](const UiQuad* q) { return q->rect.w == 1280 && q->rect.h == 720; });
  ASSERT_NE(full, quads.end()) << "the interstitial covers the screen";
  // Being square marks the last quad as the close button.
  EXPECT_EQ(quads.back()->rect.w, quads.back()->rect.h) << "its close button last, on top";
  // The engine must not keep a pointer to services that are about to be destroyed.
  e.services = nullptr;
}

// The real gameplay scene: the thermal look follows the infrared vision.
TEST(SceneViewGameplay, ThermalLookSwitchesWithTheInfraredVision) {
  Engine e;
  auto store = Store::in_memory();
  Device dev;
  dev.set_memory_mb_override(3000);
  // The scenes have to be registered before one can be opened by name. The resets come before that
  // too, since this state is static and may hold values from another test in the same process.
  ContentRegistry::install_headless(e, *store, dev);
  Global_Scripts::reset_for_new_run();
  LevelsHandler::isInfrared = false;
  e.open_scene("Game_Play");
  // Through the briefing into play, as the player would.
  for (int i = 0; i < 4000; ++i) {
    e.frame(1.0f / 60);
    Object* b = e.find("ClaimBtn");
    if (b && b->active_in_hierarchy()) {
      b->get<Button>()->click();
      break;
    }
  }
  for (int i = 0; i < 30; ++i) e.frame(1.0f / 60);
  SceneView view;
  DrawList d;
  // Rebuilds the shared draw list before counting, so what is read from d afterwards, including by
  // hot, describes this latest build.
  auto thermal_cameras = [&] {
    view.build(e, 1280, 720, d);
    int n = 0;
    for (auto& c : d.cameras) n += c.effects.thermal;
    return n;
  };
  // Animals are skinned meshes, their rigid parts (if any) plain ones: warm either way.
  auto hot = [&] {
    return std::count_if(d.meshes.begin(), d.meshes.end(), [](auto& m) { return m.material.emissive; }) +
           std::count_if(d.skinned.begin(), d.skinned.end(), [](auto& m) { return m.emissive; });
  };
  ASSERT_EQ(thermal_cameras(), 0);
  // Taken from the build just made by the check above; the thermal view must not add to this
  // number.
  size_t cameras_before = d.cameras.size();
  ASSERT_GT(hot(), 0) << "the animals are warm bodies";

  auto* lh = e.find_first<LevelsHandler>();
  ASSERT_NE(lh, nullptr);
  lh->Infra_Active(nullptr);
  // The frame lets the change take effect in the scene before the list is rebuilt.
  e.frame(1.0f / 60);
  ASSERT_TRUE(LevelsHandler::isInfrared);
  EXPECT_EQ(thermal_cameras(), 1) << "the sight camera takes the thermal look";
  EXPECT_EQ(d.cameras.size(), cameras_before) << "the thermal overlay camera folds into the thermal view";

  // Ends the period at once instead of running it out frame by frame.
  lh->infraTime = 0;  // the thermal period runs out
  for (int i = 0; i < 3; ++i) e.frame(1.0f / 60);
  EXPECT_FALSE(LevelsHandler::isInfrared);
  EXPECT_EQ(thermal_cameras(), 0) << "back to the daylight view";
  // Static state, so it is put back for whichever test runs next.
  LevelsHandler::isInfrared = false;
}

}  // namespace
}  // namespace tl
