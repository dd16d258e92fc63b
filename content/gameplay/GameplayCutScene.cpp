// The "GameplayCutScene" piece: the opening shot of the level's animal. A camera circles
// the animal while smoke and a bullet cone play; the same rig is shown again behind the
// level-complete panel.
#include "content/animals/AnimalTemplates.h"
#include "content/animals/Birds.h"
#include "content/common/ArtMesh.h"
#include "content/gameplay/GameplayTerrain.h"
#include "content/tables/LevelTable.h"
#include "level/CutScenes.h"
#include "level/EndMesh.h"
#include "level/HippoCutScene.h"
#include "level/MiddleMesh.h"
#include "platform/core/Animation.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "state/Global_Scripts.h"

namespace {

using tl::Quat;
using tl::Vec3;

tl::Vec3 cut_animal_position(const LevelRow& row) { return terrain::on_ground(bearing_point(row, row.cut_animal)); }

// The animal faces the player's spawn; the camera stands `cut_camera` around it.
tl::Quat cut_animal_rotation(const LevelRow& row) {
  tl::Vec2 at = bearing_point(row, row.cut_animal);
  tl::Vec2 d = row.player - at;
  // With x as the first argument the yaw is measured from the second axis: d = (0, 5) gives 0
  // degrees and d = (5, 0) gives 90.
  return Quat::euler(0, std::atan2(d.x, d.y) * tl::kRad2Deg, 0);
}

void camera_pose(const LevelRow& row, Vec3& pos, Quat& rot) {
  Vec3 animal = cut_animal_position(row);
  // The row's angle is relative to the animal's facing, so 0 puts the camera on the player's side
  // and 180 behind the animal.
  float yaw = cut_animal_rotation(row).euler_angles().y + row.cut_camera.degrees;
  Vec3 dir = Quat::euler(0, yaw, 0) * Vec3::forward();
  pos = animal + dir * row.cut_camera.metres;
  // The height is added to the higher of the animal's level and the ground under the camera, so a
  // slope does not swallow the view. With the animal at 2, ground at 5 and a camera height of 1.5,
  // the camera stands at 6.5; with ground at 1 it stands at 3.5.
  pos.y = std::max(pos.y, terrain::ground_height(pos.x, pos.z)) + row.cut_camera_height;
  const AnimalShape& shape = animal_shape(row.target);
  // Aims half a body height above the hips, not at the feet where the animal's position lies.
  Vec3 look_at = animal + Vec3{0, shape.hip_height + shape.body_height * 0.5f, 0};
  rot = Quat::look_rotation((look_at - pos).normalized());
}

tl::AnimationClipPtr orbit_clip() {
  // Built on the first call and shared by every later build of the piece, so a change to the clip
  // would reach all of them.
  static const tl::AnimationClipPtr clip = [] {
    auto c = std::make_shared<tl::AnimationClip>();
    c->name = "Orbit";
    c->length = 24;
    c->wrap = tl::WrapMode::Loop;
    tl::AnimationCurve turn;
    // Keys at 0, 6, 12, 18 and 24 s turn the rig by 0, 90, 180, 270 and 360 degrees. The quarter
    // steps are needed because 0 and 360 are the same orientation: with those two keys alone there
    // would be no turn to blend. The last key falls on the clip's length, so the loop closes
    // without a jump.
    for (int i = 0; i <= 4; ++i) turn.rotation.push_back({6.0f * static_cast<float>(i), Quat::euler(0, 90.0f * static_cast<float>(i), 0)});
    c->curves.push_back(turn);
    return c;
  }();
  return clip;
}

// One clip that calls the effect's steps by name.
tl::Animation& event_clip(tl::Object& o, const char* name, float length, std::vector<std::pair<float, const char*>> events) {
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = name;
  clip->length = length;
  // Looping repeats the events too: one at 1 s in an 8 s clip comes again at 9 s and 17 s while
  // the clip plays.
  clip->wrap = tl::WrapMode::Loop;
  for (auto& [t, op] : events) clip->events.push_back({t, op, {}});
  auto& anim = o.add<tl::Animation>();
  anim.add_clip(clip);
  anim.clip = clip;
  return anim;
}

tl::Object& smoke(tl::Scene& s, tl::Object& parent, const char* name, Vec3 at, float size, int burst) {
  tl::Object& o = s.create(name, &parent);
  o.set_position(at);
  auto& p = o.add<tl::ParticleSystem>();
  p.looping = true;
  p.burst = burst;
  p.start_size = size;
  p.start_speed = 1.5f;
  p.start_life = 1.5f;
  p.spread = 1;
  // The upward pull makes the smoke rise.
  p.gravity = {0, 0.6f, 0};
  p.start_color = {0.75f, 0.75f, 0.75f, 0.6f};
  // Created hidden; the caller passes the object on to the component that is to show it.
  o.set_active(false);
  return o;
}

tl::Object& build(tl::Scene& s, std::shared_ptr<void>) {
  const int level = Global_Scripts::CurrLevelIndex;
  const LevelRow& here = level_row(level);
  tl::Object& root = s.create("GameplayCutScene");
  CutScenes& cs = root.add<CutScenes>();

  // The camera rig circles the level's animal.
  tl::Object& pivot = s.create("CameraPivot", &root);
  // The pivot stands on the animal, so turning it swings the child camera around the animal. The
  // camera gets no offset here; its viewpoints go to CutScenes separately, as CameraPositions.
  pivot.set_position(cut_animal_position(here));
  auto& animator = pivot.add<tl::Animator>();
  auto controller = std::make_shared<tl::AnimatorController>();
  controller->name = "CutSceneCamera";
  controller->default_state = "Orbit";
  controller->states["Orbit"] = orbit_clip();
  animator.set_controller(controller);
  tl::Object& camera = s.create("CutsceneMainCamera", &pivot);
  auto& cam = camera.add<tl::Camera>();
  cam.depth = 5;
  cam.field_of_view = 45;
  cs.CutsceneMainCamera = &camera;

  tl::Object& poses = s.create("CameraPositions", &root);
  tl::Object& animals = s.create("TotalAnimals", &root);
  tl::Object& flocks = s.create("TotalBirds", &root);
  // Each pass adds one entry to CameraPositions, TotalBirds and TotalAnimals, so index i means
  // level i in all three. Skipping a row in one list would pair later levels with the wrong animal
  // or view.
  for (int i = 0; i < level_count(); ++i) {
    const LevelRow& row = level_row(i);
    Vec3 p;
    Quat q;
    camera_pose(row, p, q);
    tl::Object& pose = s.create("CameraPosition" + std::to_string(i), &poses);
    pose.set_pose(p, q);
    cs.CameraPositions.emplace_back(&pose);

    tl::Object& bird_pose = s.create("BirdsPosition" + std::to_string(i), &flocks);
    bird_pose.set_pose(cut_animal_position(row) + Vec3{0, row.birds_height, 0}, cut_animal_rotation(row));
    cs.TotalBirds.emplace_back(&bird_pose);

    AnimalBuild b = build_display_animal(s, &animals, row.target);
    b.root->name = "CutAnimal" + std::to_string(i) + "_" + b.root->name;
    b.root->set_pose(cut_animal_position(row), cut_animal_rotation(row));
    if (row.target == AnimalKind::Hippopotamus) {
      // The hippo surfaces with a splash.
      tl::Object& splash = s.create("WaterSplash", b.root);
      // Local to the animal's root, so the splash follows the pose given to the animal above.
      splash.local_position = {0, 0.3f, 1.5f};
      auto& water = splash.add<tl::ParticleSystem>();
      // Does not start by itself; HippoCutScene holds the pointer, and its clip calls ActivePart
      // one second in.
      water.play_on_awake = false;
      water.looping = true;
      water.emission_rate = 60;
      water.start_color = {0.75f, 0.85f, 1, 0.8f};
      water.start_speed = 4;
      water.gravity = {0, -9, 0};
      tl::Object& hippo_fx = s.create("HippoCutScene", b.root);
      hippo_fx.add<HippoCutScene>().WaterEffect = &water;
      event_clip(hippo_fx, "HippoSplash", 8, {{1.0f, "ActivePart"}});
    }
    // Every level's animal is built but left hidden, so they do not all show at once.
    b.root->set_active(false);
    cs.TotalAnimals.emplace_back(b.root);
  }

  BirdLinks birds;
  birds.parent = &root;
  birds.radius = 25;
  birds.height = 0;
  birds.count = 4;
  std::vector<tl::Object*> flock = add_birds(s, birds);
  // Hands over the object the birds hang from, not a single bird, or null when no bird was made.
  cs.CutSceneBirds = flock.empty() ? nullptr : flock.front()->parent();

  // The flourish: ring smoke and a bullet cone, then a big puff as the flash goes out.
  const AnimalShape& shape = animal_shape(here.target);
  // The same point camera_pose aims at, so the effects sit in the centre of the view. They are
  // placed for the current level only, unlike the lists above.
  Vec3 chest = cut_animal_position(here) + Vec3{0, shape.hip_height + shape.body_height * 0.5f, 0};
  tl::Object& fx = s.create("CutSceneEffects", &root);
  tl::Object& ring = smoke(s, fx, "RingSmoke", chest + Vec3{0, 0, 0}, 0.4f, 30);
  tl::Object& cone = s.create("BulletCone", &fx);
  cone.set_position(chest + Vec3{0, 0.2f, 0});
  auto& cone_mesh = cone.add<tl::MeshRenderer>();
  // The 90 degree turn about x lays the long y axis, scaled to 1.2, along z.
  cone_mesh.mesh = art::MeshBuilder().cone({{}, Quat::euler(90, 0, 0), {0.3f, 1.2f, 0.3f}}, {0.85f, 0.7f, 0.3f, 1}, 8).build();
  cone_mesh.set_material(tl::make_material("BulletCone", tl::Color::white()));
  cone.set_active(false);
  tl::Object& big = smoke(s, fx, "BigSmoke", chest, 1.2f, 60);
  // Unlike the smoke and the cone, the flash starts active.
  tl::Object& flash = s.create("Flash", &fx);
  flash.set_position(chest + Vec3{0, shape.body_height, 0});
  auto& light = flash.add<tl::Light>();
  light.directional = false;
  light.intensity = 2;
  light.color = {1, 0.9f, 0.7f, 1};

  tl::Object& middle = s.create("MiddleMesh", &fx);
  auto& mm = middle.add<MiddleMesh>();
  mm.RingSmoke = &ring;
  mm.BulletCone = &cone;
  // MiddleMesh and EndMesh get the same animator, so whatever either does to it affects the one
  // camera orbit.
  mm.CameraPivot = &animator;
  event_clip(middle, "MiddleEvents", 12, {{3.0f, "activesmoke"}});
  tl::Object& end = s.create("EndMesh", &fx);
  auto& em = end.add<EndMesh>();
  em.BigSmoke = &big;
  em.Flash = &flash;
  em.CameraPivot = &animator;
  // Both clips last 12 s and call the same event name, each on its own object: the middle at 3 s,
  // the end at 6 s. Started together, the big puff follows the ring by 3 s.
  event_clip(end, "EndEvents", 12, {{6.0f, "activesmoke"}});
  return root;
}

}  // namespace

// The null first entry means there is no preparation step, so build ignores its data argument and
// does all the work itself.
TL_REGISTER_ASSET("GameplayCutScene", (tl::AssetBuilder{nullptr, &build}));
