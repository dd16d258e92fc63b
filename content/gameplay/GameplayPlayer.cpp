/*
 * Builds the shooting rig from the HUD's links, then wires the result outward. The crosshair,
 * scope, zoom slider and labels go in with PlayerRigLinks; the guns, root and touch controls that
 * come back go to the HUD controller. It needs build_gameplay_hud to have run first, and leaves
 * the rig inactive.
 */
#include "content/gameplay/GameplayPlayer.h"

#include "content/shooting/PlayerRig.h"
#include "hud/GamePlay_GUI_Handler.h"
#include "level/DamageCharacter.h"
#include "platform/core/Audio.h"

GameplayPlayer build_gameplay_player(tl::Scene& s, const GameplayHud& hud, GamePlay_GUI_Handler& gui) {
  tl::PlayerRigLinks links;
  links.canvas = hud.play_ui;
  links.simpleAim = hud.crosshair;
  links.crossHairOwnUse = hud.scope;
  links.mainSlider = hud.zoom_slider;
  links.showDistance = hud.distance_text;
  links.BodyDetectiontext = hud.zone_text;
  tl::PlayerRig rig = tl::build_player_rig(s, links);
  if (rig.touch_controls) dress_touch_controls(s, *rig.touch_controls, rig.camera_control_pad);

  GameplayPlayer out;
  out.root = rig.root;
  gui.GunsModel = rig.guns_model;
  gui.GunsBolt = rig.guns_bolt;
  gui.DummyGuns = rig.dummy_guns;
  gui.player = rig.root;
  gui.MainPlayer = rig.root;
  gui.CameraControlPad = rig.camera_control_pad;
  gui.Cf2pannel = rig.touch_controls;
  // A rig may come without touch controls; where it has them they start hidden, and the controller
  // can show them through Cf2pannel.
  if (rig.touch_controls) rig.touch_controls->set_active(false);

  // The player's health: attack triggers and stray bullets reach it by tag and message.
  auto& source = rig.root->add<tl::AudioSource>();
  auto& health = rig.root->add<DamageCharacter>();
  health.TotalHealth = 100;
  health.HealthBar = hud.health_bar;
  health.hitsound = tl::make_clip("hit", 0.3f);
  health.deadSound = tl::make_clip("growl", 1.0f);
  health.audioSource = &source;
  out.health = &health;

  // Shown by the claim button, placed by the level's group.
  rig.root->set_active(false);
  return out;
}
