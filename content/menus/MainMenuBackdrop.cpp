// "MainMenuScene": the live backdrop behind the main menu. Three camera shots over a
// low-poly valley, each with its own group of animals; MainMenuLive cuts between them.
#include <cmath>
#include <memory>

#include "content/animals/AnimalModel.h"
#include "effects/WaterEffect.h"
#include "menus/MainMenuLive.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/GroundCover.h"
#include "platform/core/MeshData.h"
#include "platform/core/Render.h"

namespace {

using tl::Color;
using tl::MeshData;
using tl::Quat;
using tl::Vec3;
namespace mg = tl::meshgen;

// Takes the mesh by value and moves it on, so passing a temporary avoids a copy of its vertices.
tl::MeshData placed(tl::MeshData m, tl::Vec3 pos, tl::Quat rot = {}, tl::Vec3 scale = tl::Vec3::one()) {
  return mg::transformed(std::move(m), tl::Mat4::trs(pos, rot, scale));
}

// One copy of each shape. The pines and rocks are separate objects that share these meshes, which
// are const because a change would show in all of them.
struct BackdropMeshes {
  std::shared_ptr<const MeshData> valley, pine, rock, water;
};

// Besides shaping the valley mesh, this height is sampled for trees, rocks, animals, cameras and
// their targets, so they follow the ground when the formula changes. The far rise starts at z = 40
// and adds 3.6 at z = 60.
float hills(float x, float z) {
  // Gentle rolling ground that rises toward the far edge, so every shot has a skyline.
  return 2.2f * std::sin(x * 0.045f) * std::cos(z * 0.05f) + 1.2f * std::sin(x * 0.13f + z * 0.07f) +
         std::max(0.0f, z - 40.0f) * 0.18f;
}

// The order of the tests matters: beyond z = 55 even steep ground is snow. Elsewhere a normal with
// y below 0.9, a slope of about 26 degrees or more, turns to rock, and the rest is one of two
// greens split at x = 0.
Color ground_color(Vec3 p, Vec3 n) {
  if (p.z > 55) return {0.86f, 0.9f, 0.95f, 1};               // snow on the far slope
  if (n.y < 0.9f) return {0.36f, 0.33f, 0.28f, 1};            // bare rock on steep bits
  return p.x < 0 ? Color{0.27f, 0.42f, 0.2f, 1} : Color{0.33f, 0.46f, 0.22f, 1};
}


MeshData moved(MeshData m, Vec3 pos, Quat rot = {}) { return placed(std::move(m), pos, rot); }

// Returns the meshes as a void pointer, which build casts back to BackdropMeshes; the two types
// must stay the same. The shared pointer still destroys the object correctly.
std::shared_ptr<void> prepare() {
  auto m = std::make_shared<BackdropMeshes>();
  m->valley = std::make_shared<MeshData>(mg::grid(220, 160, 72, 52, hills, ground_color, 4));
  // A trunk and three narrowing cones are merged into one mesh, so a tree costs one object. The
  // trunk is raised by half its height to stand on the origin, and the cones are closer together
  // than they are tall, so they overlap without gaps.
  m->pine = std::make_shared<MeshData>(mg::merge({
      moved(mg::cylinder(0.18f, 1.4f, 6, {0.35f, 0.23f, 0.12f, 1}), {0, 0.7f, 0}),
      moved(mg::cone(1.3f, 2.4f, 7, {0.12f, 0.3f, 0.16f, 1}), {0, 2.3f, 0}),
      moved(mg::cone(1.0f, 2.0f, 7, {0.14f, 0.34f, 0.18f, 1}), {0, 3.4f, 0}),
      moved(mg::cone(0.65f, 1.6f, 7, {0.16f, 0.38f, 0.2f, 1}), {0, 4.4f, 0}),
  }));
  // The sphere is flattened to 0.7 high but raised by just 0.3, so its underside sinks below the
  // origin and the rock looks bedded in the ground.
  m->rock = std::make_shared<MeshData>(
      placed(mg::sphere(1.0f, 6, 4, {0.45f, 0.44f, 0.42f, 1}), Vec3{0, 0.3f, 0}, Quat{}, Vec3{1.4f, 0.7f, 1.1f}));
  m->water = std::make_shared<MeshData>(mg::grid(30, 20, 2, 2, {}, [](Vec3, Vec3) {
    return Color{0.2f, 0.35f, 0.5f, 0.85f};
  }));
  return m;
}

tl::Object& add_mesh(tl::Scene& s, tl::Object& parent, const std::string& name,
                     const std::shared_ptr<const MeshData>& mesh, Vec3 pos, float yaw = 0, float scale = 1) {
  tl::Object& o = s.create(name, &parent);
  o.local_position = pos;
  o.local_rotation = Quat::euler(0, yaw, 0);
  o.local_scale = Vec3::one() * scale;
  auto& r = o.add<tl::MeshRenderer>();
  r.mesh = mesh;
  r.set_material(tl::make_material(name, Color::white()));
  return o;
}

tl::Object& add_camera(tl::Scene& s, tl::Object& parent, const std::string& name, Vec3 pos, Vec3 look_at, float fov) {
  tl::Object& o = s.create(name, &parent);
  o.set_position(pos);
  // The aim depends on where the camera stands, so the position is set first.
  o.look_at(look_at);
  auto& cam = o.add<tl::Camera>();
  cam.field_of_view = fov;
  cam.far_clip = 400;
  // Each shot starts disabled; MainMenuLive receives the list and does the switching.
  cam.set_enabled(false);
  return o;
}

tl::Object& build(tl::Scene& s, std::shared_ptr<void> prepared) {
  // The registration below passes no prepare step, so the meshes are made here when none are
  // handed in.
  auto m = std::static_pointer_cast<BackdropMeshes>(prepared ? prepared : prepare());
  tl::Object& root = s.create("MainMenuScene");
  auto& live = root.add<MainMenuLive>();

  tl::Object& valley = add_mesh(s, root, "Valley", m->valley, {0, 0, 0});
  // One grid with no holes: the sky is drawn only where the shots see past it.
  valley.add<tl::GroundCover>().cover(m->valley->bounds, valley.position());
  tl::Object& lake = add_mesh(s, root, "Lake", m->water, {22, 0.4f, 8});
  lake.get<tl::MeshRenderer>()->material()->main_texture = "water";
  auto& ripples = lake.add<WaterEffect>();
  ripples.scrollSpeed = 0.05f;
  ripples.rend.push_back(tl::Ref<tl::Renderer>(lake.get<tl::MeshRenderer>()));
  tl::Object& forest = s.create("Forest", &root);
  // A fixed scatter: the same trees every visit.
  for (int i = 0; i < 60; ++i) {
    // Multiples wrapped by fmod spread the trees without a random source. Tree 6 has 226.2 wrapped
    // to 26.2, so x is -73.8, and 139.8 wrapped to 54.8, so z is 34.8.
    const float x = -100 + std::fmod(i * 37.7f, 200.0f);
    const float z = -20 + std::fmod(i * 23.3f, 85.0f);
    // The lake is 30 by 20 around (22, 8); the half sizes 15 and 10 plus a margin of 2 give the
    // limits. Trees inside are dropped, so fewer than 60 may stand.
    if (std::abs(x - 22) < 17 && std::abs(z - 8) < 12) continue;  // keep the lake shore open
    add_mesh(s, forest, "Pine", m->pine, {x, hills(x, z), z}, i * 47.0f, 0.8f + std::fmod(i * 0.37f, 0.7f));
  }
  for (int i = 0; i < 14; ++i) {
    // Rocks step evenly in x from -80 to 82.5 while z wraps between 5 and 45; their scale cycles
    // through 0.6, 0.9 and 1.2.
    const float x = -80 + i * 12.5f, z = 5 + std::fmod(i * 17.0f, 40.0f);
    add_mesh(s, root, "Rock", m->rock, {x, hills(x, z), z}, i * 31.0f, 0.6f + (i % 3) * 0.3f);
  }

  // The game's own animals, standing at rest in each shot.
  struct Group {
    const char* name;
    AnimalKind kind;
    Vec3 centre;
    int count;
  };
  const Group groups[3] = {{"Deer", AnimalKind::Deer, {-30, 0, 10}, 5}, {"Moose", AnimalKind::Moose, {20, 0, 20}, 3},
                           {"Bears", AnimalKind::Bear, {-5, 0, 45}, 2}};
  for (int g = 0; g < 3; ++g) {
    tl::Object& group = s.create(std::string("Animals") + std::to_string(g + 1), &root);
    for (int i = 0; i < groups[g].count; ++i) {
      // Animals stand 3.2 apart. The five deer around x = -30 run from -38 to -25.2, and the
      // wrapped z offset keeps them from forming a straight line.
      const float x = groups[g].centre.x + (i - groups[g].count / 2.0f) * 3.2f;
      const float z = groups[g].centre.z + std::fmod(i * 2.7f, 4.0f);
      tl::Object& animal = s.create(groups[g].name, &group);
      animal.local_position = {x, hills(x, z), z};
      animal.local_rotation = Quat::euler(0, 40.0f + i * 55.0f, 0);
      build_animal_bones(s, animal, groups[g].kind);
    }
    // Groups start hidden like the cameras, and are stored in shot order: deer, moose, bears.
    group.set_active(false);
    live.TotalAnimals.push_back(group.ref());
  }

  // Aim points lie one unit behind each group's centre and a little above the ground there, 1.5
  // for the taller moose and 1 for the others.
  const Vec3 targets[3] = {{-30, hills(-30, 11) + 1, 11}, {20, hills(20, 21) + 1.5f, 21}, {-5, hills(-5, 46) + 1, 46}};
  // Camera n frames animal group n, so the two lists must keep the same order and length.
  live.Cameras.push_back(add_camera(s, root, "Shot1", {-42, hills(-42, -6) + 3.5f, -6}, targets[0], 45).ref());
  live.Cameras.push_back(add_camera(s, root, "Shot2", {6, hills(6, 2) + 4.0f, 2}, targets[1], 40).ref());
  live.Cameras.push_back(add_camera(s, root, "Shot3", {8, hills(8, 26) + 6.0f, 26}, targets[2], 35).ref());

  tl::Object& sun = s.create("Sun", &root);
  sun.set_rotation(Quat::euler(40, -30, 0));
  sun.add<tl::Light>();
  return root;
}

}  // namespace

// Built on the main thread, so a headless run reaches the menu on the same frame every time.
TL_REGISTER_ASSET("MainMenuScene", (tl::AssetBuilder{nullptr, &build}));
