#include "content/animals/AnimalModel.h"

#include <map>
#include <mutex>

#include "content/common/ArtMesh.h"
#include "platform/core/Render.h"

namespace {

using art::MeshBuilder;
using art::Pose;
using tl::Color;
using tl::Quat;
using tl::Vec3;

Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

tl::MaterialPtr animal_material() {
  static tl::MaterialPtr m = [] {
    auto mat = tl::make_material("AnimalCoat", Color::white());
    return mat;
  }();
  return m;
}

enum class Part { Hips, Spine, Chest, Neck, Head, Jaw, UpperFront, LowerFront, UpperBack, LowerBack, Hoof, Tail, TailTip, Arm };

// Meshes are shared by every copy of a kind; built once.
art::MeshPtr part_mesh(AnimalKind kind, Part part) {
  static std::mutex mu;
  static std::map<std::pair<int, int>, art::MeshPtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto key = std::make_pair(static_cast<int>(kind), static_cast<int>(part));
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  const AnimalShape& a = animal_shape(kind);
  MeshBuilder b;
  float L = a.body_length, H = a.body_height, W = a.body_width;
  float legs_total = a.hip_height + 0.15f * H;
  float upper = legs_total * 0.55f, lower = legs_total * 0.45f;
  float lt = a.leg_thickness;
  switch (part) {
    case Part::Hips:
      b.box({{0, 0, 0}, {}, {W, H, L * 0.36f}}, a.coat);
      if (a.features & kStripes) b.box({{0, H * 0.3f, 0}, {}, {W * 1.02f, H * 0.12f, L * 0.3f}}, a.accent);
      break;
    case Part::Spine:
      b.box({{0, 0, 0}, {}, {W * 1.04f, H * 1.02f, L * 0.34f}}, a.coat);
      b.box({{0, -H * 0.45f, 0}, {}, {W * 0.9f, H * 0.12f, L * 0.3f}}, a.under);
      if (a.features & kSpots)
        for (int i = 0; i < 4; ++i) b.box({{(i % 2 ? 1 : -1) * W * 0.52f, H * 0.1f * (i - 1), L * 0.06f * (i - 2)}, {}, {0.02f, H * 0.12f, H * 0.12f}}, a.accent);
      break;
    case Part::Chest:
      b.box({{0, 0, 0}, {}, {W, H * 1.05f, L * 0.36f}}, a.coat);
      if (a.features & kHump) b.sphere({{0, H * 0.5f, -L * 0.02f}, {}, {W * 0.8f, H * 0.5f, L * 0.3f}}, darker(a.coat, 0.9f));
      if (a.features & kMane) b.box({{0, H * 0.55f, 0}, {}, {W * 0.3f, H * 0.2f, L * 0.34f}}, a.accent);
      if (a.features & kPlates)
        for (int i = 0; i < 5; ++i)
          b.cone({{0, H * 0.75f, -L * 0.9f + L * 0.3f * static_cast<float>(i)}, {}, {0.15f, H * 0.5f, L * 0.15f}}, a.accent, 4);
      break;
    case Part::Neck: {
      float t = std::max(W * (a.features & kTrunk ? 0.5f : 0.38f), 0.06f);
      b.box({{0, 0, a.neck_length * 0.5f}, {}, {t, t * 1.1f, a.neck_length + t * 0.5f}}, a.coat);
      break;
    }
    case Part::Head: {
      float hl = a.head_length, hh = a.head_height;
      b.box({{0, 0, hl * 0.35f}, {}, {hh * 0.9f, hh, hl}}, a.coat);
      b.box({{0, -hh * 0.15f, hl * 0.85f}, {}, {hh * 0.6f, hh * 0.55f, hl * 0.2f}}, darker(a.coat, 0.7f));  // muzzle
      // Eyes.
      b.box({{-hh * 0.46f, hh * 0.2f, hl * 0.5f}, {}, {0.02f + hh * 0.04f, hh * 0.1f, hh * 0.1f}}, Color::black());
      b.box({{hh * 0.46f, hh * 0.2f, hl * 0.5f}, {}, {0.02f + hh * 0.04f, hh * 0.1f, hh * 0.1f}}, Color::black());
      if (a.features & kAntlers)
        for (float side : {-1.0f, 1.0f}) {
          b.cylinder({{side * hh * 0.5f, hh * 0.8f, hl * 0.05f}, Quat::euler(0, 0, -side * 40), {0.06f, hh * 1.4f, 0.06f}}, a.accent, 4);
          b.box({{side * hh * 1.1f, hh * 1.35f, hl * 0.05f}, Quat::euler(0, 0, -side * 15), {hh * 1.3f, 0.05f, hl * 0.5f}}, a.accent);
        }
      if (a.features & kHorns)
        for (float side : {-1.0f, 1.0f})
          b.cone({{side * hh * 0.45f, hh * 0.7f, hl * 0.05f}, Quat::euler(-20, 0, -side * 35), {0.08f, hh * 0.8f, 0.08f}}, a.accent, 4);
      if (a.features & kLongEars)
        for (float side : {-1.0f, 1.0f})
          b.box({{side * hh * 0.25f, hh * 1.1f, hl * 0.05f}, Quat::euler(-10, 0, 0), {hh * 0.22f, hh * 1.4f, hh * 0.1f}}, a.coat);
      else
        for (float side : {-1.0f, 1.0f})
          b.cone({{side * hh * 0.4f, hh * 0.6f, hl * 0.0f}, {}, {hh * 0.25f, hh * 0.35f, hh * 0.15f}}, a.coat, 4);
      if (a.features & kTrunk)
        b.cylinder({{0, -hh * 0.6f, hl * 0.95f}, Quat::euler(15, 0, 0), {hh * 0.3f, hh * 1.6f, hh * 0.3f}}, a.coat, 5, 0.6f);
      if (a.features & kTusks)
        for (float side : {-1.0f, 1.0f})
          b.cone({{side * hh * 0.25f, -hh * 0.45f, hl * 0.85f}, Quat::euler(110, 0, 0), {hh * 0.12f, hh * 0.6f, hh * 0.12f}}, a.accent, 4);
      if (a.features & kCrest) b.cone({{0, hh * 0.8f, -hl * 0.2f}, Quat::euler(-60, 0, 0), {hh * 0.2f, hl * 1.0f, hh * 0.3f}}, a.accent, 4);
      if (a.features & kBeak) b.cone({{0, -hh * 0.05f, hl * 1.0f}, Quat::euler(90, 0, 0), {hh * 0.7f, hl * 0.5f, hh * 0.7f}}, a.accent, 4);
      break;
    }
    case Part::Jaw:
      b.box({{0, 0, 0}, {}, {a.head_height * 0.7f, a.head_height * 0.25f, a.head_length * 0.7f}}, a.under);
      break;
    case Part::UpperFront:
    case Part::UpperBack: {
      float thick = lt * (part == Part::UpperBack ? 1.25f : 1.1f) * (a.biped ? 1.6f : 1.0f);
      float len = a.biped ? legs_total * 0.55f : upper;
      b.box({{0, -len * 0.5f, 0}, {}, {thick, len, thick * 1.3f}}, a.coat);
      break;
    }
    case Part::LowerFront:
    case Part::LowerBack: {
      float len = a.biped ? legs_total * 0.45f : lower;
      b.box({{0, -len * 0.5f, 0}, {}, {lt * 0.85f, len, lt * 0.9f}}, a.under);
      break;
    }
    case Part::Hoof:
      b.box({{0, 0.0f, lt * 0.15f}, {}, {lt * 1.0f, lt * 0.5f, lt * 1.4f}}, darker(a.under, 0.5f));
      break;
    case Part::Tail:
      b.box({{0, 0, -a.tail_length * 0.25f}, {}, {a.tail_thickness, a.tail_thickness, a.tail_length * 0.5f}}, a.coat);
      break;
    case Part::TailTip:
      b.cylinder({{0, 0, -a.tail_length * 0.25f}, Quat::euler(-90, 0, 0), {a.tail_thickness * 0.8f, a.tail_length * 0.5f, a.tail_thickness * 0.8f}},
                 a.features & kStripes ? a.accent : a.coat, 4, 0.2f);
      break;
    case Part::Arm:
      b.box({{0, -H * 0.2f, H * 0.1f}, Quat::euler(-30, 0, 0), {lt * 0.6f, H * 0.45f, lt * 0.6f}}, a.coat);
      break;
  }
  return cache[key] = b.build();
}

tl::Object& bone(tl::Scene& s, tl::Object& parent, const char* name, Vec3 pos, Quat rot, AnimalKind kind, Part part) {
  tl::Object& o = s.create(name, &parent);
  o.local_position = pos;
  o.local_rotation = rot;
  auto& r = o.add<tl::MeshRenderer>();
  r.mesh = part_mesh(kind, part);
  r.set_material(animal_material());
  return o;
}

const char* kLegNames[4][3] = {{"FrontLeg_L", "FrontShin_L", "FrontHoof_L"},
                               {"FrontLeg_R", "FrontShin_R", "FrontHoof_R"},
                               {"BackLeg_L", "BackShin_L", "BackHoof_L"},
                               {"BackLeg_R", "BackShin_R", "BackHoof_R"}};

}  // namespace

const std::vector<std::string>& animal_bone_names(bool biped) {
  static const std::vector<std::string> quad = [] {
    std::vector<std::string> v{"Hips", "Spine", "Chest", "Neck", "Head", "Jaw"};
    for (auto& leg : kLegNames)
      for (auto* n : leg) v.emplace_back(n);
    v.emplace_back("Tail");
    v.emplace_back("TailTip");
    return v;
  }();
  static const std::vector<std::string> bi = [] {
    std::vector<std::string> v{"Hips", "Spine", "Chest", "Neck", "Head", "Jaw", "Arm_L", "Arm_R"};
    for (int i = 2; i < 4; ++i)
      for (auto* n : kLegNames[i]) v.emplace_back(n);
    v.emplace_back("Tail");
    v.emplace_back("TailTip");
    return v;
  }();
  return biped ? bi : quad;
}

AnimalBones build_animal_bones(tl::Scene& s, tl::Object& root, AnimalKind kind) {
  const AnimalShape& a = animal_shape(kind);
  float L = a.body_length, H = a.body_height, W = a.body_width;
  float legs_total = a.hip_height + 0.15f * H;
  AnimalBones out;
  out.root = &root;
  float body_pitch = a.biped ? -12.0f : 0.0f;
  Vec3 hips_pos = a.biped ? Vec3{0, a.hip_height + H * 0.5f, 0} : Vec3{0, a.hip_height + H * 0.5f, -L * 0.34f};
  out.hips = &bone(s, root, "Hips", hips_pos, Quat::euler(body_pitch, 0, 0), kind, Part::Hips);
  out.spine = &bone(s, *out.hips, "Spine", {0, 0, L * 0.34f}, {}, kind, Part::Spine);
  out.chest = &bone(s, *out.spine, "Chest", {0, H * 0.03f, L * 0.34f}, {}, kind, Part::Chest);
  out.neck = &bone(s, *out.chest, "Neck", {0, H * 0.25f, L * 0.14f}, Quat::euler(-a.neck_pitch, 0, 0), kind, Part::Neck);
  out.head = &bone(s, *out.neck, "Head", {0, 0, a.neck_length}, Quat::euler(a.neck_pitch * 0.8f - body_pitch, 0, 0), kind, Part::Head);
  out.jaw = &bone(s, *out.head, "Jaw", {0, -a.head_height * 0.45f, a.head_length * 0.35f}, {}, kind, Part::Jaw);

  float upper = legs_total * 0.55f, lower = legs_total * 0.45f;
  auto leg = [&](int i, tl::Object& parent, Vec3 at, bool front) {
    tl::Object& up = bone(s, parent, kLegNames[i][0], at, Quat::euler(-body_pitch, 0, 0), kind, front ? Part::UpperFront : Part::UpperBack);
    tl::Object& shin = bone(s, up, kLegNames[i][1], {0, -upper, 0}, {}, kind, front ? Part::LowerFront : Part::LowerBack);
    bone(s, shin, kLegNames[i][2], {0, -lower, 0}, {}, kind, Part::Hoof);
    out.legs.push_back(&up);
  };
  if (a.biped) {
    for (float side : {-1.0f, 1.0f})
      bone(s, *out.chest, side < 0 ? "Arm_L" : "Arm_R", {side * W * 0.45f, -H * 0.1f, L * 0.1f}, {}, kind, Part::Arm);
    leg(2, *out.hips, {-W * 0.4f, -H * 0.3f, 0}, false);
    leg(3, *out.hips, {W * 0.4f, -H * 0.3f, 0}, false);
  } else {
    leg(0, *out.chest, {-W * 0.33f, -H * 0.42f, 0}, true);
    leg(1, *out.chest, {W * 0.33f, -H * 0.42f, 0}, true);
    leg(2, *out.hips, {-W * 0.33f, -H * 0.4f, 0}, false);
    leg(3, *out.hips, {W * 0.33f, -H * 0.4f, 0}, false);
  }
  float tail_droop = a.tail_length > a.body_length * 0.6f ? 5.0f : 35.0f;
  out.tail = &bone(s, *out.hips, "Tail", {0, H * 0.2f, -L * 0.17f}, Quat::euler(tail_droop, 0, 0), kind, Part::Tail);
  bone(s, *out.tail, "TailTip", {0, 0, -a.tail_length * 0.5f}, {}, kind, Part::TailTip);
  return out;
}

namespace {
tl::AnimationCurve rot_curve(std::string path, std::vector<std::pair<float, Quat>> keys) {
  tl::AnimationCurve c;
  c.path = std::move(path);
  for (auto& [t, q] : keys) c.rotation.push_back({t, q});
  return c;
}
}  // namespace

tl::AnimationClipPtr animal_idle_clip(AnimalKind kind) {
  static std::mutex mu;
  static std::map<int, tl::AnimationClipPtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache.find(static_cast<int>(kind)); it != cache.end()) return it->second;
  const AnimalShape& a = animal_shape(kind);
  float body_pitch = a.biped ? -12.0f : 0.0f;
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "Idle";
  clip->length = 6;
  clip->wrap = tl::WrapMode::Loop;
  Quat neck_up = Quat::euler(-a.neck_pitch, 0, 0);
  Quat neck_down = Quat::euler(-a.neck_pitch + (a.biped ? 15.0f : 45.0f), 0, 0);
  // Neck path below the root: Hips/Spine/Chest/Neck.
  clip->curves.push_back(rot_curve("Hips/Spine/Chest/Neck", {{0, neck_up}, {2, neck_up}, {3, neck_down}, {4.5f, neck_down}, {6, neck_up}}));
  Quat head_level = Quat::euler(a.neck_pitch * 0.8f - body_pitch, 0, 0);
  clip->curves.push_back(rot_curve("Hips/Spine/Chest/Neck/Head", {{0, head_level}, {3, head_level * Quat::euler(0, 15, 0)}, {6, head_level}}));
  float droop = a.tail_length > a.body_length * 0.6f ? 5.0f : 35.0f;
  clip->curves.push_back(rot_curve("Hips/Tail", {{0, Quat::euler(droop, -12, 0)}, {1.5f, Quat::euler(droop, 12, 0)}, {3, Quat::euler(droop, -12, 0)},
                                                 {4.5f, Quat::euler(droop, 12, 0)}, {6, Quat::euler(droop, -12, 0)}}));
  return cache[static_cast<int>(kind)] = clip;
}

tl::AnimationClipPtr animal_death_clip(AnimalKind kind) {
  static std::mutex mu;
  static std::map<int, tl::AnimationClipPtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache.find(static_cast<int>(kind)); it != cache.end()) return it->second;
  const AnimalShape& a = animal_shape(kind);
  float body_pitch = a.biped ? -12.0f : 0.0f;
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "deer_died";
  clip->length = 1.2f;
  clip->wrap = tl::WrapMode::ClampForever;
  Quat straight = Quat::euler(-body_pitch, 0, 0);
  const char* legs[4][2] = {{"Hips/Spine/Chest/FrontLeg_L", "Hips/Spine/Chest/FrontLeg_L/FrontShin_L"},
                            {"Hips/Spine/Chest/FrontLeg_R", "Hips/Spine/Chest/FrontLeg_R/FrontShin_R"},
                            {"Hips/BackLeg_L", "Hips/BackLeg_L/BackShin_L"},
                            {"Hips/BackLeg_R", "Hips/BackLeg_R/BackShin_R"}};
  for (int i = a.biped ? 2 : 0; i < 4; ++i) {
    float fold = i < 2 ? -70.0f : 60.0f;
    clip->curves.push_back(rot_curve(legs[i][0], {{0, straight}, {1.0f, straight * Quat::euler(fold, 0, 0)}}));
    clip->curves.push_back(rot_curve(legs[i][1], {{0, {}}, {1.0f, Quat::euler(-fold * 1.2f, 0, 0)}}));
  }
  Quat neck_up = Quat::euler(-a.neck_pitch, 0, 0);
  clip->curves.push_back(rot_curve("Hips/Spine/Chest/Neck", {{0, neck_up}, {1.2f, Quat::euler(a.biped ? 20.0f : 30.0f, 0, 0)}}));
  return cache[static_cast<int>(kind)] = clip;
}

tl::AnimationClipPtr animal_run_clip(AnimalKind kind) {
  static std::mutex mu;
  static std::map<int, tl::AnimationClipPtr> cache;
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache.find(static_cast<int>(kind)); it != cache.end()) return it->second;
  const AnimalShape& a = animal_shape(kind);
  float body_pitch = a.biped ? -12.0f : 0.0f;
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = "Run";
  clip->length = 0.6f;
  clip->wrap = tl::WrapMode::Loop;
  Quat straight = Quat::euler(-body_pitch, 0, 0);
  const char* legs[4] = {"Hips/Spine/Chest/FrontLeg_L", "Hips/Spine/Chest/FrontLeg_R", "Hips/BackLeg_L", "Hips/BackLeg_R"};
  for (int i = a.biped ? 2 : 0; i < 4; ++i) {
    float swing = (i == 0 || i == 3) ? 30.0f : -30.0f;
    clip->curves.push_back(rot_curve(legs[i], {{0, straight * Quat::euler(swing, 0, 0)},
                                               {0.3f, straight * Quat::euler(-swing, 0, 0)},
                                               {0.6f, straight * Quat::euler(swing, 0, 0)}}));
  }
  return cache[static_cast<int>(kind)] = clip;
}
