// Assembles the player rig of the gameplay scene.
#include "content/shooting/PlayerRig.h"

#include <string>

#include "content/shooting/ShootingParts.h"
#include "platform/Physics.h"
#include "platform/core/Animation.h"
#include "platform/core/Audio.h"
#include "platform/core/Render.h"
#include "platform/shooting/ActionCamera.h"
#include "platform/shooting/CharacterMotor.h"
#include "platform/shooting/DistanceScore.h"
#include "platform/shooting/FpsInput.h"
#include "platform/shooting/ObjectiveTracker.h"
#include "platform/shooting/RifleHolder.h"
#include "platform/shooting/SmoothFollow.h"
#include "platform/shooting/TouchPad.h"
#include "shooting/FPSController.h"
#include "shooting/Gun.h"
#include "shooting/TimeManager.h"
#include "shooting/ThermalCamView.h"
#include "shooting/bulletDetector.h"
#include "shooting/camRAy.h"
#include "shooting/follow.h"

namespace tl {

namespace sp = shooting_parts;

Object& shooting_blood_effect(Scene& s) { return sp::blood_template(s); }
Object& shooting_dust_effect(Scene& s) { return sp::impact_template(s); }

namespace {

// One bit for the rifle layer. The gun camera draws only this layer and the other cameras draw
// everything but it, so the rifle appears in a single picture.
constexpr uint32_t kRifleMask = 1u << shooting_layers::kRifle;

Object& widget(Scene& s, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object& o = s.create(name, &parent);
  o.add<RectTransform>().place(anchor, pos, size);
  return o;
}

Text& label(Scene& s, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, int font, bool active) {
  Object& o = widget(s, parent, name, anchor, pos, size);
  auto& t = o.add<Text>();
  t.font_size = font;
  o.set_active(active);
  return t;
}

// Makes a faint image with the text on a child of the same size. The press calls an operation of
// the target by its name, so the string must match one the target describes.
Button& button(Scene& s, Object& parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size, const std::string& text,
               Component& target, const std::string& op, Value arg = {}) {
  Object& o = widget(s, parent, name, anchor, pos, size);
  o.add<Image>().color = {1, 1, 1, 0.35f};
  auto& b = o.add<Button>();
  b.on_click.add(target, op, std::move(arg));
  Object& l = widget(s, o, "Text", {0.5f, 0.5f}, {}, size);
  auto& t = l.add<Text>();
  t.text = text;
  t.font_size = 22;
  return b;
}

// Shared defaults for the four cameras of the rig; each caller then overrides the clip planes,
// mask or clearing it needs. The depth argument sets the drawing order, lowest first.
Camera& camera(Scene& s, Object& parent, const std::string& name, float depth) {
  Object& o = s.create(name, &parent);
  auto& c = o.add<Camera>();
  c.depth = depth;
  c.near_clip = 0.05f;
  c.far_clip = 2500;
  return c;
}

}  // namespace

// Builds from the outside in: widgets first, then the scene-wide pieces, the player with its
// cameras, the rifles, and the touch controls last. Later parts hold pointers to earlier ones, so
// a step can't move ahead of what it links to.
PlayerRig build_player_rig(Scene& s, const PlayerRigLinks& hud) {
  // Comes before the gun camera below loads kGunViewController.
  sp::register_controllers();
  PlayerRig rig;
  rig.widgets = hud;
  // A reference into the returned rig, so widgets created here reach the caller beside the ones it
  // passed in.
  PlayerRigLinks& w = rig.widgets;

  // ---- interface widgets the rifle drives
  Object* canvas = w.canvas;
  // The HUD may bring its own canvas and widgets. Each one is created only where its link is null,
  // so a partly filled HUD works too.
  if (!canvas) {
    canvas = &s.create("ShootingCanvas");
    canvas->add<Canvas>().sort_order = 1;
    canvas->add<RectTransform>().stretch();
    w.canvas = canvas;
  }
  if (!w.simpleAim) {
    Object& o = widget(s, *canvas, "SimpleAim", {0.5f, 0.5f}, {}, {48, 48});
    w.simpleAim = &o.add<Image>();
    w.simpleAim->sprite = "crosshair";
    w.simpleAim->raycast_target = false;
  }
  if (!w.crossHairOwnUse) {
    Object& o = s.create("ScopeOverlay", canvas);
    o.add<RectTransform>().stretch();
    w.crossHairOwnUse = &o.add<Image>();
    w.crossHairOwnUse->sprite = "scope";
    w.crossHairOwnUse->raycast_target = false;
    // Starts hidden, like the zoom slider and the text labels; only the plain crosshair is created
    // visible.
    o.set_active(false);
  }
  if (!w.mainSlider) {
    Object& o = widget(s, *canvas, "ZoomSlider", {1, 0.5f}, {-70, -40}, {40, 300});
    w.mainSlider = &o.add<Slider>();
    o.set_active(false);
  }
  // Outside the check above, so a slider supplied by the HUD gets the same whole steps from 0.
  w.mainSlider->whole_numbers = true;
  w.mainSlider->min_value = 0;
  if (!w.showDistance) w.showDistance = &label(s, *canvas, "DistanceText", {0.5f, 0.5f}, {90, -40}, {140, 36}, 24, false);
  if (!w.BodyDetectiontext)
    w.BodyDetectiontext = &label(s, *canvas, "BodyDetectionText", {0.5f, 0.5f}, {90, 40}, {140, 36}, 24, false);

  // ---- scene-wide shooting pieces
  Object& tm = s.create("TimeManager");
  auto& time = tm.add<TimeManager>();
  rig.time_manager = &tm;

  Object& action = s.create("ActionCamera");
  auto& action_cam = action.add<ActionCamera>();
  // The slow motion of a followed shot is the time manager's; the action camera keeps out.
  action_cam.other_time_system = true;
  auto& follow_preset = action.add<follow>();
  // The action camera and the bullet detector share this one preset, so a change to it affects
  // both.
  action_cam.presets = {Ref<ActionPreset>(&follow_preset)};
  rig.action_camera = &action;

  Object& det = s.create("BulletDetector");
  auto& detector = det.add<bulletDetector>();
  detector.ActionPresets = Ref<ActionPreset>(&follow_preset);
  // The same TimeManager goes to every rifle further down, so the detector and the guns work on
  // one clock.
  detector.time = &time;
  rig.bullet_detector = &det;

  Object& score = s.create("ShootingScore");
  auto& distance_score = score.add<DistanceScore>();
  distance_score.text = &label(s, *canvas, "ShotScoreText", {0.5f, 0.72f}, {}, {320, 40}, 30, false);
  rig.score_display = &score;
  // Sits on the same object as the distance score: rig.score_display and rig.objective_tracker
  // point to one object, and switching either off switches off both.
  auto& tracker = score.add<ObjectiveTracker>();
  tracker.kills_text = &label(s, *canvas, "ObjectiveKillsText", {0, 1}, {120, -110}, {200, 30}, 22, false);
  rig.objective_tracker = &score;

  // ---- the player
  Object& root = s.create("Player");
  root.tag = "Player";
  root.layer = shooting_layers::kIgnoreRays;
  auto& cc = root.add<CharacterController>();
  cc.radius = 0.4f;
  cc.height = 1.8f;
  // Half the height of 1.8, which puts the bottom of the body at the root's origin, at the
  // player's feet.
  cc.center = {0, 0.9f, 0};
  root.add<CharacterMotor>();
  root.add<FpsInput>();
  auto& look = root.add<FPSController>();
  rig.root = &root;

  Object& head = s.create("Head", &root);
  // Eye height, 1.6 above the feet and so 0.2 below the top of the body.
  head.local_position = {0, 1.6f, 0};
  rig.head = &head;
  look.FPSmain = head.ref();

  // ScopeFrame looks this object up by the name "FPSCamera" and narrows its camera and those of
  // its direct children to the lens. The name has to stay, and the cameras below have to remain
  // direct children, to be framed with it.
  Camera& sight = camera(s, head, "FPSCamera", 0);
  sight.field_of_view = 60;
  sight.culling_mask = ~kRifleMask;
  sight.depth_texture = true;
  Object& sight_obj = sight.object();
  auto& tint = sight_obj.add<ColorTintEffect>();
  tint.tint = {1, 0.45f, 0.15f, 1};
  // Added switched off, so the sight picture starts untinted.
  tint.set_enabled(false);
  auto& aim = sight_obj.add<camRAy>();
  aim.simpleAim = w.simpleAim;
  aim.showDistance = w.showDistance;
  aim.BodyDetectiontext = w.BodyDetectiontext;
  rig.sight_camera = &sight_obj;
  look.FPSCamera = &sight;

  Camera& gun_cam = camera(s, sight_obj, "GunCamera", 1);
  // Keeps the picture the sight camera drew and clears only its depth, so the rifle is drawn over
  // the scenery even when it pokes into a wall. The near plane of 0.01 keeps parts close to the
  // eye from being cut away.
  gun_cam.clear_flags = CameraClear::DepthOnly;
  gun_cam.culling_mask = kRifleMask;
  gun_cam.near_clip = 0.01f;
  gun_cam.far_clip = 10;
  gun_cam.object().add<Animator>().set_controller(AnimatorResources::load(sp::kGunViewController));
  rig.gun_camera = &gun_cam.object();
  look.GunView = &gun_cam;

  Camera& animal_cam = camera(s, sight_obj, "AnimalCamera", 2);
  animal_cam.clear_flags = CameraClear::DepthOnly;
  animal_cam.culling_mask = ~kRifleMask;
  // Off at the start, as its depth of 2 would otherwise draw the scene over the rifle.
  animal_cam.set_enabled(false);
  animal_cam.object().add<ThermalCamView>().NormalCam = &sight;
  rig.animal_camera = &animal_cam.object();

  Camera& follow_cam = camera(s, sight_obj, "FollowCamera", 3);
  follow_cam.culling_mask = ~kRifleMask;
  follow_cam.near_clip = 0.01f;
  Object& fc = follow_cam.object();
  fc.local_position = {-0.545f, 0.06999969f, -0.982f};
  fc.local_rotation = Quat::euler(0, 27.055f, 0);
  // The camera, its following, the blur and the whoosh all start disabled, so the normal view is
  // untouched until a shot is followed. Whatever switches to this camera has to enable each of
  // them.
  follow_cam.set_enabled(false);
  fc.add<SmoothFollow>().set_enabled(false);
  fc.add<RadialBlurEffect>().set_enabled(false);
  auto& whoosh = fc.add<AudioSource>();
  whoosh.clip = make_clip("whoosh", 1.5f);
  whoosh.loop = true;
  whoosh.play_on_awake = true;
  whoosh.set_enabled(false);
  rig.follow_camera = &fc;

  // Behind the muzzle and a little to the side: riding there, the follow camera looks
  // along the bullet's path and has the target ahead of the bullet in its picture.
  Object& end_point = s.create("FollowCamEnd", &sight_obj);
  end_point.local_position = {0.12f, 0.06f, -0.5f};
  // Start and end poses hang below the sight camera, so they move and turn with the player's view.
  // Every gun gets both further down.
  Object& initial = s.create("FollowCamStart", &sight_obj);
  initial.local_rotation = Quat::euler(4, 18, 0);
  Object& glow_obj = s.create("MuzzleGlow", &sight_obj);
  glow_obj.layer = shooting_layers::kEffects;
  glow_obj.local_position = {0.2f, -0.18f, 1.1f};
  auto& glow = glow_obj.add<ParticleSystem>();
  glow.play_on_awake = false;
  glow.looping = true;
  // With a life of 0.05 seconds, 60 particles a second keep about 3 alive at once, a small steady
  // glow. It doesn't start by itself.
  glow.emission_rate = 60;
  glow.start_life = 0.05f;
  glow.start_speed = 0.5f;
  glow.start_size = 0.08f;
  glow.gravity = {};
  glow.start_color = {1, 0.7f, 0.3f, 1};

  // Shown during the switch to the bullet camera; the HUD picks which display rifle.
  Object& first_gun = s.create("FirstGun", &sight_obj);
  first_gun.local_position = {0.2f, -0.22f, 0.42f};
  // Filled in rifle order, so an index here means the same rifle as in rig.guns_model.
  for (int i = 0; i < rifle_count(); ++i) rig.dummy_guns.push_back(sp::dummy_model(s, first_gun, i).ref());
  first_gun.set_active(false);

  // A child of the sight camera, so the rifles follow the view. The zoom slider and the shooting
  // buttons all call this one RifleHolder.
  Object& holder_obj = s.create("RifleHolder", &sight_obj);
  holder_obj.layer = shooting_layers::kRifle;
  auto& holder = holder_obj.add<RifleHolder>();
  holder.sight_camera = &sight;
  holder.zoom_slider = w.mainSlider;
  rig.rifle_holder = &holder_obj;
  w.mainSlider->on_value_changed.add(holder, "ZoomSliderChanged");

  for (int i = 0; i < rifle_count(); ++i) {
    // Every model must come with a Gun on its top object and a child at "Model/Bolt", since both
    // are used below without a check. The two lists grow together, so guns_bolt[i] belongs to
    // guns_model[i].
    Object& r = sp::rifle_model(s, holder_obj, i);
    auto* gun = r.get<Gun>();
    gun->NormalCamera = &sight;
    gun->time = &time;
    gun->crossHairOwnUse = w.crossHairOwnUse;
    gun->simpleAim = w.simpleAim;
    gun->mainSlider = w.mainSlider;
    gun->followCam = &follow_cam;
    gun->gunCam = &gun_cam;
    gun->firstGun = first_gun.ref();
    gun->followCamEndPosition = end_point.ref();
    gun->followInitialPosition = initial.ref();
    gun->fireGlow = &glow;
    rig.guns_model.push_back(r.ref());
    rig.guns_bolt.push_back(r.find_child("Model/Bolt")->ref());
  }

  // ---- touch controls
  Object& controls = s.create("ShootingControls", canvas);
  controls.add<RectTransform>().stretch();
  rig.touch_controls = &controls;
  Object& stick = widget(s, controls, "MoveStick", {0, 0}, {170, 170}, {260, 260});
  stick.add<Image>().color = {1, 1, 1, 0.15f};
  auto& stick_pad = stick.add<TouchPad>();
  stick_pad.kind = TouchPad::Kind::Stick;
  // The stick feeds these two axes by name, so whatever reads the movement has to use the same
  // names.
  stick_pad.axis_x = "Horizontal";
  stick_pad.axis_y = "Vertical";
  button(s, controls, "FireButton", {1, 0}, {-140, 150}, {170, 170}, "FIRE", holder, "Fire");
  button(s, controls, "ZoomButton", {1, 0}, {-330, 110}, {120, 120}, "SCOPE", holder, "Zoom");
  button(s, controls, "ZoomStepButton", {1, 0}, {-140, 340}, {110, 110}, "ZOOM", holder, "ZoomToggle");
  button(s, controls, "ZoomInButton", {1, 0.5f}, {-140, 120}, {80, 80}, "+", holder, "ZoomIn");
  button(s, controls, "ZoomOutButton", {1, 0.5f}, {-140, -200}, {80, 80}, "-", holder, "ZoomOut");
  button(s, controls, "ReloadButton", {1, 0}, {-480, 90}, {110, 110}, "RELOAD", holder, "Reload");
  Object& breath = widget(s, controls, "BreathToggle", {1, 0}, {-330, 270}, {110, 110});
  breath.add<Image>().color = {1, 1, 1, 0.35f};
  breath.add<Toggle>().on_value_changed.add(holder, "HoldBreath");
  // A child of the canvas and not of ShootingControls, so hiding those controls leaves looking
  // around possible; it has its own link in the rig.
  Object& pad = widget(s, *canvas, "CameraControlPad", {0.62f, 0.62f}, {}, {760, 500});
  // Fully transparent: the image gives the pad an area to touch without showing anything.
  pad.add<Image>().color = {1, 1, 1, 0};
  pad.add<TouchPad>().kind = TouchPad::Kind::Look;
  rig.camera_control_pad = &pad;
  return rig;
}

}  // namespace tl
