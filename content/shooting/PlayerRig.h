#pragma once
// The player rig of the gameplay scene: character, look controller, sight and rifle
// cameras, the ten in-hand rifles with their bullets, the bullet camera, the time-scale
// controller, the bullet detector, the action camera and the on-screen shooting controls.
//
// The "Game_Play" builder calls build_player_rig once, after its HUD canvas exists, and
// wires what comes back into the HUD controller:
//   hud.GunsModel  = rig.guns_model;   hud.GunsBolt = rig.guns_bolt;
//   hud.DummyGuns  = rig.dummy_guns;   hud.player = hud.MainPlayer = rig.root;
//   hud.CameraControlPad = rig.camera_control_pad;  hud.Cf2pannel = rig.touch_controls;
// and hands rig.root to LevelsHandler.MainPlayer / ActiveMainPlayer for placing.
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

// Layers as the shooting scene uses them. The aim ray and the bullet's sweep see every
// layer but 2, 4, 26, 27 and 29; the bullet's look-ahead rays skip only layer 2.
//   2  rays pass through: the player's capsule, bullets, and every trigger volume
//      (animals' detection and attack zones must sit here, or the bullet camera
//      mistakes them for obstacles)
//   4  water surfaces                26 the rifle in hand, drawn by the rifle camera only
//   27 spent cases                   29 impact effects and debug lines
namespace shooting_layers {
constexpr int kIgnoreRays = 2;
constexpr int kWater = 4;
constexpr int kRifle = 26;
constexpr int kCases = 27;
constexpr int kEffects = 29;
}  // namespace shooting_layers

// HUD widgets the rifle and the aim ray drive. Any left empty is created by the builder
// under `canvas` (or under a canvas of its own when that is empty too), so a rig can be
// built alone in a test.
struct PlayerRigLinks {
  Object* canvas = nullptr;             // parent of the touch controls and of missing widgets
  Image* simpleAim = nullptr;           // plain crosshair (the aim ray colours it)
  Image* crossHairOwnUse = nullptr;     // scope overlay
  Slider* mainSlider = nullptr;         // zoom slider (whole numbers, min 0)
  Text* showDistance = nullptr;         // "138M"
  Text* BodyDetectiontext = nullptr;    // "HEART"
};

struct PlayerRig {
  Object* root = nullptr;               // tag "Player", layer 2: character controller, motor, input, look controller
  Object* head = nullptr;               // yaw/pitch pivot (FPSController.FPSmain)
  Object* sight_camera = nullptr;       // named "FPSCamera": Gun.NormalCamera, colour-tint filter, aim ray
  Object* gun_camera = nullptr;         // draws the rifle model (Gun.gunCam, FPSController.GunView)
  Object* follow_camera = nullptr;      // bullet follow camera (Gun.followCam)
  Object* animal_camera = nullptr;      // named "AnimalCamera": thermal overlay camera, off at start
  Object* rifle_holder = nullptr;       // the rifle holder; the ten rifles are its children
  std::vector<Ref<Object>> guns_model;  // ten in-hand rifles, index = rifle number, each with its Gun
  std::vector<Ref<Object>> guns_bolt;   // the bolt part of each rifle
  std::vector<Ref<Object>> dummy_guns;  // ten display rifles, shown during the bullet camera's switch
  Object* time_manager = nullptr;       // TimeManager (Gun.time, bulletDetector.time)
  Object* bullet_detector = nullptr;    // bulletDetector with its follow preset
  Object* action_camera = nullptr;      // the action camera and its presets
  Object* touch_controls = nullptr;     // fire, zoom, reload, breath buttons and the move stick
  Object* camera_control_pad = nullptr; // the look pad (GamePlay_GUI_Handler.CameraControlPad)
  Object* score_display = nullptr;      // distance-score display
  Object* objective_tracker = nullptr;  // objective tracker
  PlayerRigLinks widgets;               // the widgets in use, created ones included
};

PlayerRig build_player_rig(Scene& s, const PlayerRigLinks& hud);

// Impact effect templates for hit receivers (HitReceiver::ParticleHit): a blood burst for
// animals and a dust burst for the rest. Created in the scene on first use.
Object& shooting_blood_effect(Scene& s);
Object& shooting_dust_effect(Scene& s);

}  // namespace tl
