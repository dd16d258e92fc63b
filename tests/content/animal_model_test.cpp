// The animals' skinned meshes as the game builds them: closed, smoothly shaded, within
// their budgets, bent only by the bones they hang on, and holding their hit zones.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "content/animals/AnimalModel.h"
#include "content/animals/AnimalTemplates.h"
#include "level/AnimalHealth.h"
#include "platform/Physics.h"
#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Render.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/SceneView.h"

namespace {

using tl::MeshData;
using tl::Vec3;

struct Scratch {
  tl::Engine engine;
  std::unique_ptr<tl::Store> store = tl::Store::in_memory();
  tl::Device device;
  Scratch() {
    tl::ContentRegistry::install_headless(engine, *store, device);
    engine.register_scene("Models", 91, [](tl::Scene&) {});
    engine.open_scene("Models");
  }
  tl::Scene& scene() { return *engine.active_scene(); }
};

std::vector<std::pair<std::string, std::shared_ptr<const MeshData>>> every_mesh() {
  std::vector<std::pair<std::string, std::shared_ptr<const MeshData>>> out;
  for (int k = 0; k < kAnimalKindCount; ++k) {
    auto kind = static_cast<AnimalKind>(k);
    auto near = animal_mesh(kind);
    out.push_back({animal_shape(kind).id + " near", near});
    out.push_back({animal_shape(kind).id + " far", near->far_detail});
  }
  return out;
}

// Every directed edge has its reverse exactly as often: no holes, no flipped triangles.
bool closed(const MeshData& m, std::string* why) {
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) ++edges[{m.indices[t + e], m.indices[t + (e + 1) % 3]}];
  for (auto& [e, n] : edges) {
    auto it = edges.find({e.second, e.first});
    if (it == edges.end() || it->second != n) {
      *why = "edge " + std::to_string(e.first) + "-" + std::to_string(e.second) + " has no partner";
      return false;
    }
  }
  return true;
}

double signed_volume(const MeshData& m) {
  double v = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    v += tl::dot(a, tl::cross(b, c)) / 6.0;
  }
  return v;
}

// The winding number of the mesh's shells about p, from signed crossings of one ray (which
// leans off the grid's axes): inside one shell or in an overlap of several, it is above 0.
bool inside(const MeshData& m, Vec3 p) {
  Vec3 d = Vec3{0.31f, 0.83f, 0.47f}.normalized();
  int hits = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    Vec3 e1 = b - a, e2 = c - a, h = tl::cross(d, e2);
    float det = tl::dot(e1, h);
    if (std::fabs(det) < 1e-12f) continue;
    Vec3 s = p - a;
    float u = tl::dot(s, h) / det;
    if (u < 0 || u > 1) continue;
    Vec3 q = tl::cross(s, e1);
    float v = tl::dot(d, q) / det;
    if (v < 0 || u + v > 1) continue;
    if (tl::dot(e2, q) / det > 0) hits += det > 0 ? -1 : 1;
  }
  return hits > 0;
}

TEST(AnimalMesh, EveryKindIsClosedOutwardAndWithinBudget) {
  for (auto& [name, m] : every_mesh()) {
    ASSERT_TRUE(m && m->skinned()) << name;
    bool far = name.ends_with("far");
    EXPECT_LE(m->triangle_count(), static_cast<size_t>(far ? kAnimalFarTriangles : kAnimalNearTriangles)) << name;
    EXPECT_GT(m->triangle_count(), far ? 200u : 1500u) << name << " is too coarse to show its shape";
    std::string why;
    EXPECT_TRUE(closed(*m, &why)) << name << ": " << why;
    EXPECT_GT(signed_volume(*m), 0) << name << " faces inwards";
  }
}

// Each vertex normal is a unit vector leaning the way its triangles face, so the lighting
// runs smoothly across the body instead of breaking at every face.
TEST(AnimalMesh, NormalsAreSmoothAndAgreeWithTheSurface) {
  for (auto& [name, m] : every_mesh()) {
    std::vector<Vec3> face_sum(m->positions.size());
    for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
      uint32_t i = m->indices[t], j = m->indices[t + 1], k = m->indices[t + 2];
      Vec3 n = tl::cross(m->positions[j] - m->positions[i], m->positions[k] - m->positions[i]);
      for (uint32_t v : {i, j, k}) face_sum[v] = face_sum[v] + n;
    }
    size_t off = 0;
    for (size_t v = 0; v < m->positions.size(); ++v) {
      ASSERT_NEAR(m->normals[v].length(), 1.0f, 1e-3f) << name << " vertex " << v;
      if (tl::dot(m->normals[v], face_sum[v].normalized()) < 0.5f) ++off;
    }
    EXPECT_LT(off, m->positions.size() / 50) << name << ": normals that disagree with their faces";
  }
}

TEST(AnimalMesh, WeightsSumToOneOnBonesOfTheSkeleton) {
  for (auto& [name, m] : every_mesh()) {
    size_t bones = m->skeleton->bone_paths.size();
    for (size_t v = 0; v < m->positions.size(); ++v) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) {
        sum += m->bone_weights[v][k];
        if (m->bone_weights[v][k] > 0) {
          ASSERT_LT(m->bone_indices[v][k], bones) << name;
        }
      }
      ASSERT_NEAR(sum, 1.0f, 1e-4f) << name << " vertex " << v;
    }
  }
}

// Every foot of every kind rests on the ground at rest, the front ones of a sloping back too.
TEST(AnimalMesh, EveryFootStandsOnTheGround) {
  for (int k = 0; k < kAnimalKindCount; ++k) {
    auto kind = static_cast<AnimalKind>(k);
    const AnimalBoneRest& hips = animal_skeleton(kind).front();
    auto m = animal_mesh(kind);
    const auto& paths = m->skeleton->bone_paths;
    int feet = 0;
    for (size_t b = 0; b < paths.size(); ++b) {
      if (paths[b].find("Hoof") == std::string::npos) continue;
      float lowest = 1e9f;
      for (size_t v = 0; v < m->positions.size(); ++v)
        for (int j = 0; j < 4; ++j)
          if (m->bone_indices[v][j] == b && m->bone_weights[v][j] > 0.5f)
            lowest = std::min(lowest, (hips.position + hips.rotation * m->positions[v]).y);
      ASSERT_LT(lowest, 1e8f) << animal_shape(kind).id << " " << paths[b] << " carries no foot";
      EXPECT_NEAR(lowest, 0.0f, std::max(0.02f, 0.05f * animal_shape(kind).hip_height)) << animal_shape(kind).id << " " << paths[b];
      ++feet;
    }
    EXPECT_EQ(feet, animal_shape(kind).biped ? 2 : 4) << animal_shape(kind).id;
  }
}

// Skins the mesh on the CPU with the bone matrices the scene view hands the renderer.
std::vector<Vec3> skinned_positions(tl::Engine& e, const MeshData& m) {
  tl::SceneView view;
  tl::DrawList list;
  view.build(e, 640, 360, list);
  EXPECT_EQ(list.skinned.size(), 1u) << "the animal is one skinned mesh";
  std::vector<Vec3> out;
  if (list.skinned.empty()) return out;
  const auto& bones = list.skinned[0].bones;
  for (size_t v = 0; v < m.positions.size(); ++v) {
    Vec3 p{};
    for (int k = 0; k < 4; ++k)
      if (float w = m.bone_weights[v][k]; w > 0) p = p + bones[m.bone_indices[v][k]].transform_point(m.positions[v]) * w;
    out.push_back(p);
  }
  return out;
}

// The clips' bones, one at a time: the vertices hung on that bone (or below it) move,
// every other vertex stays exactly where it was.
TEST(AnimalMesh, AClipMovesTheVerticesItsBoneWeightsAndNoOthers) {
  struct Case {
    AnimalKind kind;
    const char* bone_path;
    tl::AnimationClipPtr clip;
  };
  for (const Case& c : {Case{AnimalKind::Deer, "Hips/Spine/Chest/FrontLeg_L", animal_run_clip(AnimalKind::Deer)},
                        Case{AnimalKind::Wolf, "Hips/Tail", animal_idle_clip(AnimalKind::Wolf)},
                        Case{AnimalKind::Tyrannosaurus, "Hips/BackLeg_R", animal_run_clip(AnimalKind::Tyrannosaurus)},
                        Case{AnimalKind::Moose, "Hips/Spine/Chest/Neck", animal_death_clip(AnimalKind::Moose)}}) {
    Scratch s;
    tl::Object& root = s.scene().create("Animal");
    build_animal_bones(s.scene(), root, c.kind);
    auto mesh = root.find_child("Hips")->get<tl::MeshRenderer>()->mesh;
    std::vector<Vec3> rest = skinned_positions(s.engine, *mesh);
    tl::Object* bone = root.find_child(c.bone_path);
    ASSERT_NE(bone, nullptr) << c.bone_path;
    const tl::AnimationCurve* curve = nullptr;
    for (auto& cv : c.clip->curves)
      if (cv.path == c.bone_path) curve = &cv;
    ASSERT_TRUE(curve && !curve->rotation.empty()) << c.bone_path << " is not in the clip";
    tl::Quat posed = curve->rotation[curve->rotation.size() / 2].value;
    ASSERT_GT(tl::Quat::angle(posed, bone->local_rotation), 5.0f) << "the clip's key turns the bone";
    bone->local_rotation = posed;
    std::vector<Vec3> moved = skinned_positions(s.engine, *mesh);
    // The bone and everything under it.
    std::set<int> subtree;
    const auto& paths = mesh->skeleton->bone_paths;
    for (size_t b = 0; b < paths.size(); ++b)
      if (paths[b] == c.bone_path || paths[b].starts_with(std::string(c.bone_path) + "/")) subtree.insert(static_cast<int>(b));
    int weighted = 0, weighted_moved = 0;
    for (size_t v = 0; v < rest.size(); ++v) {
      float w = 0;
      for (int k = 0; k < 4; ++k)
        if (subtree.count(mesh->bone_indices[v][k])) w += mesh->bone_weights[v][k];
      float d = (moved[v] - rest[v]).length();
      if (w == 0) {
        ASSERT_LT(d, 1e-5f) << animal_shape(c.kind).id << " vertex " << v << " moved without a weight on " << c.bone_path;
      } else if (w > 0.2f) {
        ++weighted;
        weighted_moved += d > 1e-4f ? 1 : 0;
      }
    }
    EXPECT_GT(weighted, 10) << c.bone_path << " carries part of the body";
    EXPECT_GE(weighted_moved, weighted * 9 / 10) << c.bone_path << ": its vertices follow it";
  }
}

// The dead body that replaces a shot animal is drawn with its own bones, which start in the
// living animal's pose: the carcass's mesh is bent exactly as the animal's was.
TEST(AnimalMesh, TheDeadBodyWearsTheLivingPose) {
  Scratch s;
  AnimalBuild live = build_display_animal(s.scene(), nullptr, AnimalKind::Deer);
  live.root->set_position({3, 0, 7});
  live.bones.neck->local_rotation = tl::Quat::euler(40, 20, 0);
  live.bones.legs[0]->local_rotation = tl::Quat::euler(-50, 0, 0);
  tl::Object& body = s.scene().instantiate(animal_ragdoll_template(s.scene(), AnimalKind::Deer), {}, {});
  AnimalHealth::CopyTransformsRecurse(*live.root, body);
  tl::SceneView view;
  tl::DrawList list;
  view.build(s.engine, 640, 360, list);
  ASSERT_EQ(list.skinned.size(), 2u) << "the animal and its body";
  const auto& a = list.skinned[0].bones;
  const auto& b = list.skinned[1].bones;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 16; ++k) ASSERT_NEAR(a[i].m[k], b[i].m[k], 1e-4f) << "bone " << i;
}

// The hit zones hang on the same bones as before: each zone's box (its middle, and points
// half way to each face but at most two of them, where a muzzle tapers) lies inside the
// body the player sees.
TEST(AnimalMesh, HitZoneBoxesSitInsideTheBody) {
  for (int k = 0; k < kAnimalKindCount; ++k) {
    auto kind = static_cast<AnimalKind>(k);
    Scratch s;
    AnimalBuild b = build_target_animal(s.scene(), nullptr, kind);
    tl::Object& hips = *b.bones.hips;
    auto mesh = hips.get<tl::MeshRenderer>()->mesh;
    tl::Mat4 to_mesh = [&] {
      tl::Quat inv = hips.rotation().inverse();
      return tl::Mat4::trs(inv * (hips.position() * -1.0f), inv, Vec3::one());
    }();
    for (tl::Object* z : {b.zones.brain, b.zones.head, b.zones.heart, b.zones.lungs, b.zones.body, b.zones.neck}) {
      auto* col = z->get<tl::Collider>();
      ASSERT_NE(col, nullptr);
      Vec3 h = col->size * 0.25f;
      std::vector<Vec3> probes = {{0, 0, 0}, {h.x, 0, 0}, {-h.x, 0, 0}, {0, h.y, 0}, {0, -h.y, 0}, {0, 0, h.z}, {0, 0, -h.z}};
      int in = 0;
      for (Vec3 p : probes) in += inside(*mesh, to_mesh.transform_point(z->transform_point(col->center + p))) ? 1 : 0;
      EXPECT_TRUE(inside(*mesh, to_mesh.transform_point(z->transform_point(col->center))))
          << animal_shape(kind).id << " " << z->name << ": its middle is outside the body";
      EXPECT_GE(in, 5) << animal_shape(kind).id << " " << z->name << ": " << in << " of 7 probes inside";
    }
  }
}

// A grazing animal moves its neck and head zones every frame. All through its idle clip a
// ray aimed at where each zone is now meets that zone: the world follows the zones however
// far they swing from where they started.
TEST(AnimalMesh, GrazingZonesAreMetWhereTheyAre) {
  tl::Engine e;
  e.echo_log = false;
  AnimalBuild b;
  // Built with the scene, as the levels build theirs, so that the idle clip plays.
  e.register_scene("Meadow", 92, [&](tl::Scene& s) {
    b = build_target_animal(s, nullptr, AnimalKind::Deer);
    b.root->set_pose({0, 0, 0}, tl::Quat::euler(0, 90, 0));
  });
  e.open_scene("Meadow");
  float swing = 0;  // how far the head zone got from where it started
  const Vec3 start = b.zones.head->position();
  for (int frame = 0; frame < 420; ++frame) {
    e.frame(1.0f / 60);
    swing = std::max(swing, tl::distance(start, b.zones.head->position()));
    if (frame % 15 != 0) continue;
    for (tl::Object* z : {b.zones.head, b.zones.brain, b.zones.neck}) {
      const Vec3 at = z->position();
      bool met = false;
      for (const tl::RaycastHit& h : tl::physics::raycast_all(*e.active_scene(), at + Vec3{0, 0, 3}, {0, 0, -1}, 3))
        met |= &h.collider->object() == z;
      EXPECT_TRUE(met) << z->name << " at frame " << frame;
    }
  }
  EXPECT_GT(swing, 0.3f);  // the clip really took the head a long way
}

}  // namespace
