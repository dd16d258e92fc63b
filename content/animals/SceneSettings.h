#pragma once
// Start-up and quality objects for the gameplay scene, its environment piece and the
// main menu: environment dressing (sky, scope reflection, snow ambience), memory-based
// terrain and water detail, vegetation thinning by quality level, adaptive resolution,
// the settings panel and the frame-time overlay.
#include <vector>

#include "platform/core/Render.h"
#include "platform/core/Scene.h"
#include "platform/core/Ui.h"

class Game_Handler;
class QualitySettingsAdjuster;
class QualityChecker;
class PlayBGSound;
class SettingPanel;
class VegetationLod;
class fpsDisplay;
class AttackerSpawner;

struct GameplaySettingsLinks {
  tl::Object* parent = nullptr;
  tl::MaterialPtr scope_material;         // the rifle scope's; its "_Cube" follows the environment
  tl::Object* infrared_button = nullptr;  // the HUD's thermal button, shown on the first frame
};

struct GameplaySettings {
  Game_Handler* handler = nullptr;
  QualitySettingsAdjuster* adjuster = nullptr;
  PlayBGSound* bg_sound = nullptr;  // bind ActiveBGSound to whatever should start the music
  fpsDisplay* fps = nullptr;
  tl::Object* snow_sound = nullptr;
  AttackerSpawner* spawner = nullptr;  // releases attackers near the player on request
};

// Call from the "Game_Play" scene builder.
GameplaySettings add_gameplay_settings(tl::Scene& scene, const GameplaySettingsLinks& links);

struct EnvironmentQualityLinks {
  std::vector<tl::MeshRenderer*> terrain;     // their material becomes the high-detail one
  std::vector<tl::MeshRenderer*> vegetation;  // trees, bushes, rocks: thinned at lower quality
  tl::Vec3 water_center;
  tl::Vec2 water_size{0, 0};                  // zero: the environment has no water
  tl::Camera* scene_camera = nullptr;         // renders a depth texture for the water
};

struct EnvironmentQuality {
  QualityChecker* checker = nullptr;
  VegetationLod* lod = nullptr;
  tl::Object* water_low = nullptr;
  tl::Object* water_high = nullptr;
};

// Call from the environment piece's builder, on the piece's root, once its terrain and
// vegetation exist.
EnvironmentQuality add_environment_quality(tl::Scene& scene, tl::Object& environment_root,
                                           const EnvironmentQualityLinks& links);

// Call from the "MainMenu" scene builder: restores the native resolution, adds the overlay.
tl::Object& add_menu_settings(tl::Scene& scene, tl::Object* parent = nullptr);

// A panel (inactive) with the quality slider and the mute toggle, under a canvas object.
SettingPanel& add_setting_panel(tl::Scene& scene, tl::Object& canvas_parent);
