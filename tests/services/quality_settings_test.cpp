// Start-up settings: memory-based terrain and water, the environment's dressing, the
// settings panel, the vegetation level, the background clip and the frame-time overlay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/animals/AttackerShapes.h"
#include "content/animals/SceneSettings.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "services/Game_Handler.h"
#include "services/PlayBGSound.h"
#include "services/QualityChecker.h"
#include "services/QualitySettingsAdjuster.h"
#include "services/SettingPanel.h"
#include "services/VegetationLod.h"
#include "services/fpsDisplay.h"

namespace {

struct Settings : ::testing::Test {
  tl::Engine e;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  // The static fields keep their values from one test to the next, so they are set to a known
  // start here. The engine borrows the store and the device, which the fixture owns.
  void SetUp() override {
    e.echo_log = false;
    e.store = store.get();
    e.device = &device;
    Game_Handler::Snow = false;
    SettingPanel::issound = false;
    fpsDisplay::shown = true;
  }
  void TearDown() override { fpsDisplay::shown = false; }
  tl::Scene& open(tl::SceneBuilder b) {
    e.register_scene("S", 0, std::move(b));
    return e.open_scene("S");
  }
  void frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) e.frame(dt);
  }
  // Compares the whole line, not a part of it, so that a short text such as 0 does not match some
  // longer message.
  bool logged(const std::string& text) const {
    for (auto& l : e.log_lines())
      if (l == text) return true;
    return false;
  }
};

// Handles into a built scene. The objects and renderers belong to the engine, so the plain
// pointers are good only while that scene is open; the materials are shared.
struct Terrain {
  tl::MeshRenderer* piece[2];
  tl::MaterialPtr high, low, original;
  tl::Object *water_low, *water_high;
};

Terrain terrain_scene(tl::Scene& s) {
  Terrain t{};
  t.original = tl::make_material("AsBuilt", tl::Color::white());
  t.high = tl::make_material("High", tl::Color::white());
  t.low = tl::make_material("Low", tl::Color::white());
  auto& q = s.create("Quality").add<QualityChecker>();
  // p is a reference to the array element, so the assignment fills t.piece as well as the
  // checker's list.
  for (auto*& p : t.piece) {
    p = &s.create("Terrain").add<tl::MeshRenderer>();
    p->set_material(t.original);
    q.TerrainMesh.emplace_back(p);
  }
  q.HighQuality = t.high;
  q.LowQuality = t.low;
  t.water_low = &s.create("WaterLowpoly");
  t.water_high = &s.create("WaterHighpoly");
  q.WaterLowpoly = t.water_low;
  q.WaterHighpoly = t.water_high;
  return t;
}

// The limit is 2000 MB with both sides exclusive: 2001 picks high detail and 1999 low. Exactly
// 2000 picks neither, so the terrain keeps its own material and both waters stay on.
TEST_F(Settings, MemorySizeChoosesTerrainAndWaterDetail) {
  struct Case {
    int mb;
    const char* terrain;  // "High", "Low" or "AsBuilt"
    bool low_water_on, high_water_on;
  };
  for (Case c : {Case{3000, "High", false, true}, Case{1500, "Low", true, false}, Case{2001, "High", false, true},
                 Case{1999, "Low", true, false}, Case{2000, "AsBuilt", true, true}}) {
    tl::Engine eng;
    eng.echo_log = false;
    tl::Device dev;
    dev.set_memory_mb_override(c.mb);
    eng.device = &dev;
    Terrain t;
    // Captured by reference because the builder runs later, inside open_scene, and t has to be
    // filled by then for the checks below.
    eng.register_scene("S", 0, [&t](tl::Scene& s) { t = terrain_scene(s); });
    eng.open_scene("S");
    // The choice is checked after one frame, not straight after the scene opens.
    eng.frame(1.0f / 60);
    auto* q = eng.find_first<QualityChecker>();
    EXPECT_EQ(q->RamCheck, static_cast<float>(c.mb));
    for (auto* p : t.piece) EXPECT_EQ(p->material()->name, c.terrain) << c.mb << " MB";
    EXPECT_EQ(t.water_low->active_self(), c.low_water_on) << c.mb << " MB";
    EXPECT_EQ(t.water_high->active_self(), c.high_water_on) << c.mb << " MB";
  }
}

TEST_F(Settings, NoDeviceKeepsTheSceneAndSaysSo) {
  e.device = nullptr;
  Terrain t;
  open([&t](tl::Scene& s) { t = terrain_scene(s); });
  frames(1);
  EXPECT_EQ(t.piece[0]->material(), t.original);
  // find returning 0 means the line starts with QualityChecker, so no other component may have
  // logged. The loop would pass on an empty log, which is why the next check is needed.
  for (auto& l : e.log_lines()) EXPECT_EQ(l.find("QualityChecker"), 0u) << l;
  EXPECT_FALSE(e.log_lines().empty());
}

struct Dressing {
  Game_Handler* h;
  tl::Object* snow;
  tl::Object* infrared;
  tl::MaterialPtr scope;
};

// The snow sound and the infrared button start switched off, so finding them active later proves
// that the handler did it.
Dressing dressed_scene(tl::Scene& s) {
  Dressing d{};
  d.snow = &s.create("SnowSound");
  d.snow->set_active(false);
  d.infrared = &s.create("InfraredBtn");
  d.infrared->set_active(false);
  d.scope = tl::make_material("Scope", tl::Color::white());
  d.h = &s.create("Handler").add<Game_Handler>();
  // The order counts in both this list and ScopeCupemap: snow first, forest second.
  d.h->skyboxes = {tl::make_material("SnowSky", tl::Color::white()), tl::make_material("ForestSky", tl::Color::white())};
  d.h->SnowSound = d.snow;
  d.h->ScopeMaterial = d.scope;
  d.h->ScopeCupemap = {"cube_snow", "cube_forest"};
  d.h->InfraredBtn = d.infrared;
  return d;
}

TEST_F(Settings, TheEnvironmentPicksSkyScopeReflectionAndAmbience) {
  struct Case {
    bool snow;
    const char *sky, *cube;
  };
  for (Case c : {Case{true, "SnowSky", "cube_snow"}, Case{false, "ForestSky", "cube_forest"}}) {
    tl::Engine eng;
    eng.echo_log = false;
    // Paused beforehand so that the handler has something to undo.
    eng.audio_listener.pause = true;
    Game_Handler::Snow = c.snow;
    Dressing d;
    eng.register_scene("S", 0, [&d](tl::Scene& s) { d = dressed_scene(s); });
    // Sky, scope reflection, ambience and the audio pause are settled by the time this returns.
    // Only the infrared button needs a frame.
    eng.open_scene("S");
    EXPECT_FALSE(eng.audio_listener.pause) << "un-paused when the scene is created";
    EXPECT_EQ(eng.render_settings.skybox->name, c.sky);
    EXPECT_EQ(d.scope->get_texture("_Cube"), c.cube);
    EXPECT_EQ(d.snow->active_self(), c.snow);
    EXPECT_FALSE(d.infrared->active_self()) << "the thermal button waits for the first frame";
    eng.frame(1.0f / 60);
    EXPECT_TRUE(d.infrared->active_self());
  }
  // The loop writes a static field, so it is put back for whatever runs next.
  Game_Handler::Snow = false;
}

TEST_F(Settings, GameplaySettingsBuilderDressesForTheForestByDefault) {
  tl::Object* infrared = nullptr;
  tl::MaterialPtr scope = tl::make_material("RifleScope", tl::Color::white());
  open([&](tl::Scene& s) {
    tl::Object& rifle = s.create("Rifle");
    // The links pass only the button. The builder has to find the scope material through a
    // renderer in the scene, so the rifle must exist before add_gameplay_settings runs.
    rifle.add<tl::MeshRenderer>().set_material(scope);
    infrared = &s.create("Infra");
    infrared->set_active(false);
    GameplaySettingsLinks links;
    links.infrared_button = infrared;
    add_gameplay_settings(s, links);
  });
  frames(1);
  EXPECT_EQ(e.render_settings.skybox->name, "ForestSky");
  EXPECT_EQ(scope->get_texture("_Cube"), "cube_forest") << "found the scope material by name";
  EXPECT_FALSE(e.find_any("SnowSound")->active_self());
  EXPECT_TRUE(infrared->active_self());
  auto* adj = e.find_first<QualitySettingsAdjuster>();
  ASSERT_NE(adj, nullptr);
  EXPECT_EQ(adj->thisSceneType, QualitySettingsAdjuster::SceneType::Gameplay);
}

TEST_F(Settings, SettingPanelSliderSetsTheQualityLevelAndMuteToggles) {
  SettingPanel* sp = nullptr;
  open([&](tl::Scene& s) {
    tl::Object& canvas = s.create("Canvas");
    canvas.add<tl::Canvas>();
    sp = &add_setting_panel(s, canvas);
  });
  tl::Slider& slider = *sp->MySLider;
  // The slider takes its start from the engine's quality level, which is 2 at this point.
  EXPECT_EQ(slider.value(), 2) << "starts at the engine's level";
  slider.set_value(0);
  EXPECT_EQ(e.quality.level, 0);
  // The chosen level is logged as a bare number.
  EXPECT_TRUE(logged("0"));
  slider.set_value(1);
  EXPECT_EQ(e.quality.level, 1);

  tl::Object* mute = e.find_any("Canvas/SettingPanel/MuteToggle");
  ASSERT_NE(mute, nullptr);
  auto* toggle = mute->get<tl::Toggle>();
  // Mute works by pausing the audio listener, so issound being true goes together with silence.
  toggle->set_is_on(true);
  EXPECT_TRUE(SettingPanel::issound);
  EXPECT_TRUE(e.audio_listener.pause);
  toggle->set_is_on(false);
  EXPECT_FALSE(SettingPanel::issound);
  EXPECT_FALSE(e.audio_listener.pause);
}

TEST_F(Settings, QualityFunTakesTheWholePartAndStaysInsideTheLevels) {
  struct Case {
    float value;
    int level;
  };
  SettingPanel* sp = nullptr;
  tl::Slider* slider = nullptr;
  open([&](tl::Scene& s) {
    tl::Object& o = s.create("Panel");
    sp = &o.add<SettingPanel>();
    slider = &o.add<tl::Slider>();
    // The range is wider than the quality levels on purpose, so that 7 and -3 reach QualityFun and
    // its own limits are tested instead of the slider's.
    slider->min_value = -5;
    slider->max_value = 9;
    sp->MySLider = slider;
  });
  // The fraction is cut off, not rounded: 1.7 gives 1 and 2.99 gives 2. Values outside 0 to 2 go
  // to the nearest end, so 7 gives 2 and -3 gives 0.
  for (Case c : {Case{1.7f, 1}, Case{0.2f, 0}, Case{2.99f, 2}, Case{7, 2}, Case{-3, 0}}) {
    // Setting the value without notifying keeps listeners out of it, so the direct call below is
    // the one that changes the level.
    slider->set_value_without_notify(c.value);
    sp->QualityFun();
    EXPECT_EQ(e.quality.level, c.level) << c.value;
    EXPECT_EQ(e.log_lines().back(), std::to_string(c.level));
  }
}

TEST_F(Settings, VegetationThinsOutAndDrawsShorterAtLowerQuality) {
  std::vector<tl::MeshRenderer*> trees;
  open([&](tl::Scene& s) {
    auto& lod = s.create("Lod").add<VegetationLod>();
    for (int i = 0; i < 200; ++i) {
      trees.push_back(&s.create("Tree").add<tl::MeshRenderer>());
      lod.renderers.emplace_back(trees.back());
    }
  });
  struct Case {
    int level;
    int kept_lo, kept_hi;
    float distance;
  };
  // Of 200 trees about 40% stay at level 0 (80), 70% at level 1 (140) and all at level 2, with a
  // tolerance of two. Going back to level 0 at the end checks that trees can be hidden again after
  // the full set was shown.
  for (Case c : {Case{0, 78, 82, 150}, Case{1, 138, 142, 300}, Case{2, 200, 200, 0}, Case{0, 78, 82, 150}}) {
    e.quality.level = c.level;
    // The new level is picked up by a frame; nothing tells the component about the change.
    frames(1);
    int kept = 0;
    for (auto* t : trees) {
      kept += t->enabled();
      ASSERT_EQ(t->draw_distance, c.distance);
    }
    EXPECT_GE(kept, c.kept_lo) << "level " << c.level;
    EXPECT_LE(kept, c.kept_hi) << "level " << c.level;
    // Evenly spread: the first half of the list keeps about half of them.
    int first_half = 0;
    // A count alone would also accept the first 80 trees in a row. At level 0 the first hundred
    // should hold about 40 of the 80, give or take 3.
    for (int i = 0; i < 100; ++i) first_half += trees[static_cast<size_t>(i)]->enabled();
    EXPECT_NEAR(first_half, kept / 2, 3) << "level " << c.level;
  }
}

// A forest merged into one mesh, as the environment builds it: each tree a trunk with a
// crown floating just above it (two pieces that do not touch), every face with its own
// vertices.
std::shared_ptr<tl::MeshData> forest(int trees) {
  auto m = std::make_shared<tl::MeshData>();
  auto add = [&](const tl::MeshData& part, tl::Vec3 at) {
    // Has to be read before the positions are appended. The part's indices count from 0, so adding
    // the number of vertices already present makes them point at the new copies.
    const auto base = static_cast<uint32_t>(m->positions.size());
    for (auto& p : part.positions) m->positions.push_back(p + at);
    m->normals.insert(m->normals.end(), part.normals.begin(), part.normals.end());
    m->colors.insert(m->colors.end(), part.colors.begin(), part.colors.end());
    m->uvs.insert(m->uvs.end(), part.uvs.begin(), part.uvs.end());
    for (uint32_t i : part.indices) m->indices.push_back(base + i);
  };
  auto trunk = shapes::box({0.3f, 2, 0.3f});
  auto crown = shapes::cone(1.2f, 3);
  for (int i = 0; i < trees; ++i) {
    // Ten trees to a row, 4 apart in x and 5 apart in z. The integer division picks the row, so
    // tree 23 stands at x = 12, z = 10.
    const tl::Vec3 at{static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 5.0f};
    add(*trunk, at + tl::Vec3{0, 1, 0});
    add(*crown, at + tl::Vec3{0, 2.2f, 0});
  }
  m->recompute_bounds();
  return m;
}

TEST(VegetationThinning, FindsEveryTreeOfAMergedForest) {
  auto m = forest(50);
  auto plants = VegetationLod::plants_of(*m);
  ASSERT_EQ(plants.size(), 50u);
  // Three indices make a triangle, so this is the number of triangles per tree, the unit in which
  // a plant is counted. Equal sizes show that no crown was split from its trunk or given to a
  // neighbour.
  const size_t per_tree = m->indices.size() / 3 / 50;
  for (auto& p : plants) EXPECT_EQ(p.size(), per_tree) << "trunk and crown together";
  EXPECT_TRUE(VegetationLod::plants_of(tl::MeshData{}).empty());
}

TEST_F(Settings, AMergedForestDrawsFewerTreesAtLowerQuality) {
  auto m = forest(100);
  tl::MeshRenderer* r = nullptr;
  open([&](tl::Scene& s) {
    tl::Object& trees = s.create("Trees");
    r = &trees.add<tl::MeshRenderer>();
    r->mesh = m;
    s.create("Lod").add<VegetationLod>().renderers.emplace_back(r);
  });
  // Indices per tree this time, not triangles, to match the division of the drawn index count
  // below.
  const size_t per_tree = m->indices.size() / 100;
  struct Case {
    int level;
    int lo, hi;
  };
  for (Case c : {Case{0, 38, 42}, Case{1, 68, 72}, Case{2, 100, 100}, Case{0, 38, 42}}) {
    e.quality.level = c.level;
    frames(1);
    // The renderer holds the entire forest, so it must stay on; thinning happens inside the mesh.
    EXPECT_TRUE(r->enabled());
    const auto drawn = static_cast<int>(r->mesh->indices.size() / per_tree);
    EXPECT_GE(drawn, c.lo) << "level " << c.level;
    EXPECT_LE(drawn, c.hi) << "level " << c.level;
    // Only the index list gets shorter. The vertices all stay, so the remaining indices remain
    // valid without renumbering.
    EXPECT_EQ(r->mesh->positions.size(), m->positions.size());
  }
  e.quality.level = 2;
  frames(1);
  // Compares the pointers: full quality must bring back the very mesh that was put in, not a
  // rebuilt copy.
  EXPECT_EQ(r->mesh, m) << "high quality draws the original";
}

TEST_F(Settings, EnvironmentQualityBuilderFollowsMemoryAndQuality) {
  struct Case {
    int mb, level;
    bool low_water;
    int trees_kept;
  };
  // Memory decides water and ground while the quality level decides the trees. Of ten trees 40%
  // remain at level 0, which gives 4.
  for (Case c : {Case{3000, 2, false, 10}, Case{1500, 0, true, 4}}) {
    tl::Engine eng;
    eng.echo_log = false;
    tl::Device dev;
    dev.set_memory_mb_override(c.mb);
    eng.device = &dev;
    eng.quality.level = c.level;
    tl::MeshRenderer* ground = nullptr;
    std::vector<tl::MeshRenderer*> trees;
    eng.register_scene("S", 0, [&](tl::Scene& s) {
      tl::Object& env = s.create("Environment");
      ground = &s.create("Terrain", &env).add<tl::MeshRenderer>();
      auto mat = tl::make_material("ForestGround", tl::Color::white());
      // The texture is set so that its loss at low detail can be seen; an empty one would look the
      // same in both cases.
      mat->main_texture = "grass";
      ground->set_material(mat);
      EnvironmentQualityLinks links;
      links.terrain = {ground};
      for (int i = 0; i < 10; ++i) trees.push_back(&s.create("Tree", &env).add<tl::MeshRenderer>());
      links.vegetation = trees;
      links.water_size = {40, 40};
      add_environment_quality(s, env, links);
    });
    eng.open_scene("S");
    eng.frame(1.0f / 60);
    EXPECT_EQ(eng.find_any("Environment/WaterLowpoly")->active_self(), c.low_water) << c.mb;
    EXPECT_EQ(eng.find_any("Environment/WaterHighpoly")->active_self(), !c.low_water) << c.mb;
    EXPECT_EQ(ground->material()->main_texture.empty(), c.low_water) << "low detail drops the texture";
    int kept = 0;
    for (auto* t : trees) kept += t->enabled();
    EXPECT_EQ(kept, c.trees_kept);
  }
}

TEST_F(Settings, BackgroundClipPlaysOnceWhenAsked) {
  PlayBGSound* bg = nullptr;
  tl::AudioSource* src = nullptr;
  open([&](tl::Scene& s) {
    tl::Object& o = s.create("BG");
    src = &o.add<tl::AudioSource>();
    bg = &o.add<PlayBGSound>();
  });
  // Without a clip the call must do nothing and must not count as a played sound.
  bg->ActiveBGSound();
  EXPECT_EQ(src->one_shots_played(), 0) << "no clip, nothing to play";
  bg->BGSound = tl::make_clip("bg_music", 3);
  ASSERT_TRUE(bg->call("ActiveBGSound"));
  EXPECT_EQ(src->one_shots_played(), 1);
}

TEST_F(Settings, FrameTimeOverlayShowsTheSmoothedFrameTimeAtTheTopLeft) {
  e.screen.width = 1000;
  e.screen.height = 730;
  fpsDisplay* fps = nullptr;
  open([&](tl::Scene& s) { fps = &s.create("Fps").add<fpsDisplay>(); });
  // Each frame moves the smoothed value a tenth of the way to the real one: from 0 towards 0.02 s
  // gives 0.002 after one frame. After 300 more the rest is too small to notice.
  frames(1, 0.02f);
  EXPECT_NEAR(fps->deltaTime, 0.002f, 1e-6);
  frames(300, 0.02f);
  EXPECT_NEAR(fps->deltaTime, 0.02f, 1e-5);
  // 0.02 s is 20.0 ms, and 1 / 0.02 gives 50 fps. The smoothed time is shown, so the text is right
  // only once the value has settled.
  EXPECT_EQ(fps->overlay_text(), "20.0 ms (50 fps)");
  tl::Object* label = e.find("FpsOverlay/FrameTime");
  ASSERT_NE(label, nullptr);
  auto* text = label->get<tl::Text>();
  EXPECT_EQ(text->text, "20.0 ms (50 fps)");
  // A tenth of the screen height: 730 / 10 = 73.
  EXPECT_EQ(text->font_size, 73);
  EXPECT_EQ(text->alignment, tl::TextAnchor::UpperLeft);
  const tl::UiRect r = tl::layout_rect(*label, 1000, 730);
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.w, 1000);
  // A fiftieth of the height would be 14.6; the whole part, 14, is expected.
  EXPECT_FLOAT_EQ(r.h, 14);

  // The key is read during a frame, so a frame has to follow the press. Releasing it afterwards
  // lets the next press count as a new one.
  e.input().press_key("f3");
  frames(1);
  e.input().release_key("f3");
  EXPECT_FALSE(fpsDisplay::shown);
  // Hiding removes the overlay from what find can reach, so a null result is the sign that it is
  // gone.
  EXPECT_EQ(e.find("FpsOverlay"), nullptr) << "hidden";
  e.input().press_key("f3");
  frames(1);
  EXPECT_NE(e.find("FpsOverlay"), nullptr) << "and back";
}

}  // namespace
