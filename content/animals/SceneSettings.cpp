/*
 * Builds the objects that hold the settings of the gameplay scene, an environment piece and the
 * main menu, plus the settings panel, and wires them to the service behaviours. Each builder
 * creates an object, adds components, fills in their public links and returns pointers or
 * references to what it made; what happens during play is up to those components. Order matters
 * where a builder looks at what already exists: the terrain must have its materials before its
 * detail levels are derived, and the search for a scope material sees just the renderers already
 * in the scene.
 */
#include "content/animals/SceneSettings.h"

#include <string>

#include "content/animals/AttackerShapes.h"
#include "content/animals/AttackerSpawner.h"
#include "effects/WaterEffect.h"
#include "effects/WaterShader.h"
#include "platform/core/Audio.h"
#include "services/Game_Handler.h"
#include "services/PlayBGSound.h"
#include "services/QualityChecker.h"
#include "services/QualitySettingsAdjuster.h"
#include "services/SettingPanel.h"
#include "services/VegetationLod.h"
#include "services/fpsDisplay.h"

namespace {

constexpr int kWaterLayer = 4;
// Seconds below 20 frames per second before the resolution steps down once.
constexpr float kLowFrameRateSeconds = 5;

// Unlit keeps the scene's lights from shading the sky; the exposure of 0.85 and the given colour
// are then the settings that shape its brightness here.
tl::MaterialPtr sky(const char* name, tl::Color top, const char* texture) {
  auto m = tl::make_material(name, top);
  m->main_texture = texture;
  m->set_float("_Rotation", 0);
  m->set_float("_Exposure", 0.85f);
  m->unlit = true;
  return m;
}

// The scope material is the rifles' own; without a link, take the first one named so.
tl::MaterialPtr find_scope_material(tl::Scene& s) {
  // The first match in the scene's own order wins. Empty material slots are skipped, and with no
  // match the caller gets null, which it passes on to the handler.
  for (auto* r : s.find_all<tl::MeshRenderer>(true))
    for (auto& m : r->materials)
      if (m && m->name.find("Scope") != std::string::npos) return m;
  return nullptr;
}

// Lays the lake out as four equal tiles in a two by two block around the water's centre, each with
// a renderer that WaterEffect is given in tile order.
tl::Object& water(tl::Scene& s, tl::Object& parent, const char* name, const EnvironmentQualityLinks& links, int cells,
                  const tl::MaterialPtr& mat) {
  tl::Object& root = s.create(name, &parent);
  root.layer = kWaterLayer;
  root.set_position(links.water_center);
  auto& effect = root.add<WaterEffect>();
  const tl::Vec2 tile{links.water_size.x * 0.5f, links.water_size.y * 0.5f};
  for (int i = 0; i < 4; ++i) {
    // Odd tiles lie at positive x, tiles 0 and 1 at positive z. For water of 40 by 20 a tile is 20
    // by 10, so tile 0 is centred at (-10, 5) and tile 3 at (10, -5), which leaves no gap or
    // overlap.
    const float x = (i % 2 ? 0.5f : -0.5f) * tile.x, z = (i < 2 ? 0.5f : -0.5f) * tile.y;
    tl::Object& t = shapes::part(s, root, "Tile" + std::to_string(i), shapes::grid(tile, cells), mat, {x, 0, z});
    t.layer = kWaterLayer;
    for (auto& ch : t.children()) ch->layer = kWaterLayer;
    effect.rend.emplace_back(t.get_in_children<tl::Renderer>(true));
  }
  return root;
}

}  // namespace

// The returned pointers refer to objects and components that live in the scene, so they must not
// be used after those are destroyed.
GameplaySettings add_gameplay_settings(tl::Scene& s, const GameplaySettingsLinks& links) {
  GameplaySettings out;
  tl::Object& root = s.create("GameSettings", links.parent);

  tl::Object& snow = s.create("SnowSound", &root);
  auto& wind = snow.add<tl::AudioSource>();
  wind.clip = tl::make_clip("snow_wind", 6.0f);
  wind.loop = true;
  wind.play_on_awake = true;
  wind.volume = 0.6f;
  // Switched off once it is set up, so the looping wind stays silent until the object is
  // activated; the handler holds the link for that.
  snow.set_active(false);
  out.snow_sound = &snow;

  auto& handler = root.add<Game_Handler>();
  // Snow comes first and forest second, in the same order as the scope cube maps below; keep both
  // lists in step when an environment is added.
  handler.skyboxes = {sky("SnowSky", {0.78f, 0.82f, 0.88f, 1}, "sky_snow"), sky("ForestSky", {0.45f, 0.62f, 0.85f, 1}, "sky_forest")};
  handler.SnowSound = &snow;
  // A linked material wins over the search by name, and the result may still be null when neither
  // finds one.
  handler.ScopeMaterial = links.scope_material ? links.scope_material : find_scope_material(s);
  handler.ScopeCupemap = {"cube_snow", "cube_forest"};
  handler.InfraredBtn = links.infrared_button;
  out.handler = &handler;

  auto& adjuster = root.add<QualitySettingsAdjuster>();
  adjuster.thisSceneType = QualitySettingsAdjuster::SceneType::Gameplay;
  adjuster.timerForFPS_Low = kLowFrameRateSeconds;
  out.adjuster = &adjuster;

  tl::Object& bg = s.create("BGSound", &root);
  bg.add<tl::AudioSource>().volume = 0.5f;
  auto& music = bg.add<PlayBGSound>();
  // The clip goes to PlayBGSound and not to the audio source, so the source has nothing of its own
  // to play when the scene starts.
  music.BGSound = tl::make_clip("bg_music", 30.0f);
  out.bg_sound = &music;

  out.fps = &root.add<fpsDisplay>();
  out.spawner = &root.add<AttackerSpawner>();
  return out;
}

// Derives two levels of detail for terrain and water, sets the scene up at the high one and leaves
// the checker links to both, so that it can swap them.
EnvironmentQuality add_environment_quality(tl::Scene& s, tl::Object& env, const EnvironmentQualityLinks& links) {
  EnvironmentQuality out;
  tl::Object& root = s.create("QualityChecker", &env);
  auto& checker = root.add<QualityChecker>();
  tl::MaterialPtr high;
  // The first renderer that has a material supplies the high one, and further down the whole
  // terrain is given that same material, so pieces with different materials end up sharing one.
  // Null entries are skipped.
  for (auto* r : links.terrain) {
    if (!r) continue;
    checker.TerrainMesh.emplace_back(r);
    if (!high) high = r->material();
  }
  if (!high) high = tl::make_material("TerrainHigh", {0.4f, 0.5f, 0.3f, 1});
  // The low-detail terrain keeps the colour and drops the detail texture.
  auto low = std::make_shared<tl::Material>(*high);
  // A separate copy, so renaming it and clearing its textures leaves the high material as it was.
  low->name = high->name + "Low";
  low->main_texture.clear();
  low->textures.clear();
  checker.HighQuality = high;
  checker.LowQuality = low;
  // A device at exactly 2000 MB keeps this set-up: the high detail.
  for (auto& r : checker.TerrainMesh) r->set_material(high);
  out.checker = &checker;

  // Both sides must be above zero. Otherwise no water is made and the water links stay null in the
  // checker and in the result.
  if (links.water_size.x > 0 && links.water_size.y > 0) {
    auto cheap = tl::make_material("WaterLow", {0.18f, 0.36f, 0.5f, 0.85f});
    cheap->transparent = true;
    auto detailed = tl::make_material("WaterHigh", {0.2f, 0.42f, 0.58f, 0.75f});
    detailed->main_texture = "water";
    detailed->transparent = true;
    tl::Object& lo = water(s, env, "WaterLowpoly", links, 1, cheap);
    // The lake is flat and its texture spans each tile evenly, so one cell per tile draws
    // the same picture as many, for a fraction of the triangles.
    tl::Object& hi = water(s, env, "WaterHighpoly", links, 1, detailed);
    // Both lakes fill the same place, so just one may show at a time; the detailed one stays on to
    // match the high terrain material.
    lo.set_active(false);
    // Without a camera link the detailed water goes without this component but is still drawn.
    if (links.scene_camera) hi.add<WaterShader>().SceneCam = links.scene_camera;
    checker.WaterLowpoly = &lo;
    checker.WaterHighpoly = &hi;
    out.water_low = &lo;
    out.water_high = &hi;
  }

  auto& lod = root.add<VegetationLod>();
  for (auto* r : links.vegetation)
    if (r) lod.renderers.emplace_back(r);
  out.lod = &lod;
  return out;
}

tl::Object& add_menu_settings(tl::Scene& s, tl::Object* parent) {
  tl::Object& root = s.create("MenuSettings", parent);
  // Uses the same low frame rate delay as the gameplay scene, but the scene type tells the
  // adjuster that it runs in the menu.
  auto& adjuster = root.add<QualitySettingsAdjuster>();
  adjuster.thisSceneType = QualitySettingsAdjuster::SceneType::Mainmenu;
  adjuster.timerForFPS_Low = kLowFrameRateSeconds;
  root.add<fpsDisplay>();
  return root;
}

SettingPanel& add_setting_panel(tl::Scene& s, tl::Object& canvas_parent) {
  tl::Object& panel = s.create("SettingPanel", &canvas_parent);
  panel.add<tl::RectTransform>().place({0.5f, 0.5f}, {}, {520, 300});
  panel.add<tl::Image>().color = {0.05f, 0.07f, 0.06f, 0.9f};
  auto& sp = panel.add<SettingPanel>();

  tl::Object& title = s.create("Title", &panel);
  title.add<tl::RectTransform>().place({0.5f, 1}, {0, -40}, {480, 50});
  auto& tt = title.add<tl::Text>();
  tt.text = "SETTINGS";
  tt.font_size = 34;
  tt.bold = true;

  tl::Object& label = s.create("QualityLabel", &panel);
  label.add<tl::RectTransform>().place({0.5f, 0.5f}, {-150, 30}, {160, 40});
  label.add<tl::Text>().text = "Quality";
  tl::Object& slider_obj = s.create("QualitySlider", &panel);
  slider_obj.add<tl::RectTransform>().place({0.5f, 0.5f}, {70, 30}, {260, 30});
  slider_obj.add<tl::Image>().color = {0.3f, 0.35f, 0.3f, 1};
  auto& slider = slider_obj.add<tl::Slider>();
  // Whole steps from 0 to 2 give three positions, one for each quality level 0, 1 and 2.
  slider.min_value = 0;
  slider.max_value = 2;
  slider.whole_numbers = true;
  // Shows the current level without raising the change event, so building the panel does not apply
  // the quality again.
  slider.set_value_without_notify(static_cast<float>(s.engine().quality.level));
  // Listeners are bound by method name, so renaming the method in SettingPanel means changing this
  // string too; the same goes for the mute toggle.
  slider.on_value_changed.add(sp, "QualityFun");
  sp.MySLider = &slider;

  tl::Object& mute = s.create("MuteToggle", &panel);
  mute.add<tl::RectTransform>().place({0.5f, 0.5f}, {0, -60}, {220, 50});
  mute.add<tl::Image>().color = {0.25f, 0.3f, 0.25f, 1};
  auto& toggle = mute.add<tl::Toggle>();
  toggle.on_value_changed.add(sp, "Soundfun");
  tl::Object& mute_text = s.create("Text", &mute);
  mute_text.add<tl::RectTransform>().stretch();
  mute_text.add<tl::Text>().text = "Mute";

  panel.set_active(false);
  return sp;
}
