// The "Environment" piece: terrain, trees, rocks and the lake, in snow or forest dress.
// The heavy part (heights, meshes, scattering) is prepared off the main thread once per
// dress and reused by every later load.
#include <map>
#include <mutex>

#include "effects/ImpactEffects.h"
#include "content/animals/SceneSettings.h"
#include "content/common/ArtMesh.h"
#include "content/common/ArtNoise.h"
#include "content/gameplay/GameplayTerrain.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Render.h"
#include "services/Game_Handler.h"

namespace {

using tl::Color;
using tl::Quat;
using tl::Vec3;

struct Dress {
  Color grass, grass_dry, rock, sand, snow_cap, foliage, foliage_dark, bark;
  bool snow;
};

Dress dress_for(bool snow) {
  if (snow)
    return {{0.9f, 0.92f, 0.95f, 1}, {0.8f, 0.83f, 0.88f, 1}, {0.45f, 0.46f, 0.5f, 1}, {0.7f, 0.7f, 0.68f, 1},
            {0.95f, 0.96f, 1, 1},    {0.16f, 0.3f, 0.22f, 1}, {0.1f, 0.2f, 0.15f, 1},  {0.3f, 0.22f, 0.16f, 1}, true};
  return {{0.33f, 0.52f, 0.22f, 1}, {0.5f, 0.55f, 0.27f, 1}, {0.45f, 0.42f, 0.38f, 1}, {0.72f, 0.66f, 0.48f, 1},
          {0.85f, 0.88f, 0.9f, 1},  {0.2f, 0.42f, 0.18f, 1}, {0.13f, 0.3f, 0.14f, 1},  {0.36f, 0.25f, 0.15f, 1}, false};
}

struct Prepared {
  art::Heightmap ground;
  art::MeshPtr ground_mesh, trees_mesh, rocks_mesh;
  terrain::Scatter scatter;
  bool snow = false;
};

void add_tree(art::MeshBuilder& b, const terrain::Prop& t, const Dress& d) {
  float s = t.scale;
  Quat yaw = Quat::euler(0, t.yaw, 0);
  auto at = [&](Vec3 local) { return t.position + yaw * (local * s); };
  if (t.variant == 2 && !d.snow) {
    b.cylinder({at({0, 2, 0}), yaw, Vec3{0.5f, 4, 0.5f} * s}, d.bark, 5);
    b.sphere({at({0, 5.2f, 0}), yaw, Vec3{4.2f, 3.6f, 4.2f} * s}, d.foliage, 3, 6);
    b.sphere({at({0.8f, 6.3f, 0.4f}), yaw, Vec3{2.8f, 2.4f, 2.8f} * s}, art::mix(d.foliage, d.grass_dry, 0.3f), 3, 5);
    return;
  }
  b.cylinder({at({0, 1.5f, 0}), yaw, Vec3{0.45f, 3, 0.45f} * s}, d.bark, 5);
  for (int i = 0; i < 3; ++i) {
    float y = 2.6f + static_cast<float>(i) * 1.9f, r = 3.6f - static_cast<float>(i) * 0.9f;
    Color c = i % 2 ? d.foliage_dark : d.foliage;
    b.cone({at({0, y + 1.2f, 0}), yaw, Vec3{r, 2.8f, r} * s}, c, 6);
    if (d.snow) b.cone({at({0, y + 2.1f, 0}), yaw, Vec3{r * 0.45f, 1.0f, r * 0.45f} * s}, d.snow_cap, 6);
  }
}

std::shared_ptr<const Prepared> prepare(bool snow) {
  static std::mutex mu;
  static std::map<bool, std::shared_ptr<const Prepared>> cache;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (auto it = cache.find(snow); it != cache.end()) return it->second;
  }
  auto p = std::make_shared<Prepared>();
  p->snow = snow;
  Dress d = dress_for(snow);
  p->ground = terrain::make_ground();
  p->ground_mesh = art::terrain_mesh(p->ground, [&](Vec3 c, Vec3 n) {
    float slope = 1 - n.y;
    float wobble = art::value_noise(c.x / 9, c.z / 9, 3) * 0.5f + 0.5f;
    if (c.y < terrain::kWaterLevel + 0.6f) return d.sand;
    if (slope > 0.25f || c.y > 30) return art::mix(d.rock, d.snow_cap, c.y > 45 ? 0.8f : 0.0f);
    return art::mix(d.grass, d.grass_dry, wobble * 0.6f);
  });
  p->scatter = terrain::make_scatter();
  art::MeshBuilder trees, rocks;
  for (auto& t : p->scatter.trees) add_tree(trees, t, d);
  for (auto& r : p->scatter.rocks)
    rocks.sphere({r.position + Vec3{0, 0.3f * r.scale, 0}, Quat::euler(0, r.yaw, 0), Vec3{1.6f, 1.0f, 1.3f} * r.scale},
                 art::mix(d.rock, d.snow_cap, snow ? 0.25f : 0.0f), 3, 5);
  p->trees_mesh = trees.build();
  p->rocks_mesh = rocks.build();
  std::lock_guard<std::mutex> lock(mu);
  return cache.emplace(snow, p).first->second;
}

// Static scenery: rays hit it, and only it feeds the navmesh (hit zones and bodies stay out).
constexpr int kScenery = 8;

tl::MaterialPtr vertex_material(const char* name) { return tl::make_material(name, Color::white()); }

tl::Object& build(tl::Scene& s, std::shared_ptr<void> data) {
  auto p = std::static_pointer_cast<const Prepared>(data);
  if (!p) p = prepare(Game_Handler::Snow);
  tl::Object& env = s.create("Environment");

  tl::Object& ground = s.create("Terrain", &env);
  ground.set_position(p->ground.origin);
  ground.layer = kScenery;
  auto& gr = ground.add<tl::MeshRenderer>();
  gr.mesh = p->ground_mesh;
  gr.set_material(vertex_material(p->snow ? "SnowGround" : "ForestGround"));
  gr.cast_shadows = false;
  auto& hf = ground.add<tl::Collider>();
  hf.shape = tl::ColliderShape::Heightfield;
  hf.heights = p->ground.heights;
  hf.rows = p->ground.rows;
  hf.cols = p->ground.cols;
  hf.cell = p->ground.cell;

  tl::Object& trees = s.create("Trees", &env);
  auto& tr = trees.add<tl::MeshRenderer>();
  tr.mesh = p->trees_mesh;
  tr.set_material(vertex_material("Trees"));
  for (size_t i = 0; i < p->scatter.trees.size(); ++i) {
    const auto& t = p->scatter.trees[i];
    tl::Object& c = s.create("Trunk", &trees);
    c.layer = kScenery;
    c.set_position(t.position + Vec3{0, 3 * t.scale, 0});
    tl::add_capsule_collider(c, 0.35f * t.scale, 6 * t.scale);
  }

  tl::Object& rocks = s.create("Rocks", &env);
  auto& rr = rocks.add<tl::MeshRenderer>();
  rr.mesh = p->rocks_mesh;
  rr.set_material(vertex_material("Rocks"));
  for (const auto& r : p->scatter.rocks) {
    tl::Object& c = s.create("Rock", &rocks);
    c.layer = kScenery;
    c.set_position(r.position + Vec3{0, 0.3f * r.scale, 0});
    c.set_rotation(Quat::euler(0, r.yaw, 0));
    tl::add_box_collider(c, Vec3{1.4f, 0.9f, 1.1f} * r.scale);
  }

  EnvironmentQualityLinks q;
  q.terrain = {&gr};
  q.vegetation = {&tr, &rr};
  q.water_center = {terrain::kLakeCenter.x, terrain::kWaterLevel, terrain::kLakeCenter.y};
  q.water_size = {terrain::kLakeRadius * 2.6f, terrain::kLakeRadius * 2.6f};
  add_environment_quality(s, env, q);
  dress_impact_surfaces(env, p->snow, terrain::kWaterLevel);

  tl::bake_navmesh(s, 1u << kScenery);
  return env;
}

}  // namespace

TL_REGISTER_ASSET("Environment", (tl::AssetBuilder{[] { return std::static_pointer_cast<void>(std::const_pointer_cast<Prepared>(prepare(Game_Handler::Snow))); },
                                                  &build}));
