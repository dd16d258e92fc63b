/*
 * Builds flat-shaded meshes from a few numbers, assembles them into a four-legged model and makes
 * the keyframe clips that move it. Each shape function turns its sizes into a key and generates
 * triangles only when the cache has no mesh for that key, so equal parts share one mesh. The
 * assembled model is a tree of joints under an object called Model, and the clips find those
 * joints by path. Joint names and rest poses are therefore written twice, in the model and in the
 * clips, and must change together.
 */
#include "content/animals/AttackerShapes.h"

#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <functional>
#include <tuple>

#include "platform/core/Scene.h"

namespace shapes {
namespace {

using MeshPtr = std::shared_ptr<const tl::MeshData>;

// Builders may run on a loading thread; the cache is shared.
MeshPtr cached(const std::string& key, const std::function<tl::MeshData()>& make) {
  // The lock is held while make() runs, so two threads asking for one key can't both build it. A
  // builder must not call back into this function, because the mutex is not recursive.
  static std::mutex mu;
  static std::map<std::string, MeshPtr> cache;
  std::lock_guard lock(mu);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto m = std::make_shared<tl::MeshData>(make());
  // Bounds are computed before the mesh is stored, since callers only receive it as const.
  m->recompute_bounds();
  cache[key] = m;
  return m;
}

// Joins the shape's kind and its sizes with colons, so a box of 0.11, 0.09, 0.18 becomes
// "box:0.11:0.09:0.18". Every parameter that alters the geometry has to be in the list, or
// different shapes would share a mesh.
std::string key_of(const char* kind, std::initializer_list<float> v) {
  std::ostringstream os;
  os << kind;
  for (float f : v) os << ':' << f;
  return os.str();
}

// Appends one flat triangle.
void tri(tl::MeshData& m, tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Vec2 ua = {}, tl::Vec2 ub = {}, tl::Vec2 uc = {}) {
  // The order of the corners decides which way the normal points. Corners are never shared between
  // triangles, which keeps each face flat.
  const tl::Vec3 n = tl::cross(b - a, c - a).normalized();
  const auto base = static_cast<uint32_t>(m.positions.size());
  for (auto [p, uv] : {std::pair{a, ua}, std::pair{b, ub}, std::pair{c, uc}}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.colors.push_back(tl::Color::white());
    m.uvs.push_back(uv);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// Splits along the a-c diagonal, so the corners must be given in order around the edge.
void quad(tl::MeshData& m, tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Vec3 d) {
  tri(m, a, b, c, {0, 0}, {1, 0}, {1, 1});
  tri(m, a, c, d, {0, 0}, {1, 1}, {0, 1});
}

}  // namespace

MeshPtr box(tl::Vec3 s) {
  return cached(key_of("box", {s.x, s.y, s.z}), [s] {
    tl::MeshData m;
    const tl::Vec3 h = s * 0.5f;
    auto P = [&](float x, float y, float z) { return tl::Vec3{x * h.x, y * h.y, z * h.z}; };
    // Faces wound so that every normal points outward.
    quad(m, P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1));      // +Z
    quad(m, P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1));  // -Z
    quad(m, P(1, -1, 1), P(1, -1, -1), P(1, 1, -1), P(1, 1, 1));      // +X
    quad(m, P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1));  // -X
    quad(m, P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1));      // +Y
    quad(m, P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1));  // -Y
    return m;
  });
}

MeshPtr ellipsoid(tl::Vec3 r, int seg, int rings) {
  // Clamping comes before the key is made, so a request for 1 segment and one for 3 share the same
  // mesh.
  seg = std::max(3, seg);
  rings = std::max(2, rings);
  return cached(key_of("ell", {r.x, r.y, r.z, float(seg), float(rings)}), [r, seg, rings] {
    tl::MeshData m;
    auto P = [&](int i, int j) {
      const float th = tl::kPi * static_cast<float>(j) / static_cast<float>(rings);
      const float ph = 2 * tl::kPi * static_cast<float>(i) / static_cast<float>(seg);
      return tl::Vec3{r.x * std::sin(th) * std::cos(ph), r.y * std::cos(th), r.z * std::sin(th) * std::sin(ph)};
    };
    for (int j = 0; j < rings; ++j)
      for (int i = 0; i < seg; ++i) {
        const tl::Vec3 a = P(i, j), b = P(i + 1, j), c = P(i + 1, j + 1), d = P(i, j + 1);
        // At the top pole a and b coincide, and at the bottom pole c and d do, so the triangle
        // that would have no area is left out. With 6 segments and 3 rings this gives 24
        // triangles.
        if (j > 0) tri(m, a, b, c);
        if (j < rings - 1) tri(m, a, c, d);
      }
    return m;
  });
}

// The origin is the centre of the base, so a rotated cone, such as the tail, turns about the end
// where it is attached.
MeshPtr cone(float radius, float height, int seg) {
  seg = std::max(3, seg);
  return cached(key_of("cone", {radius, height, float(seg)}), [radius, height, seg] {
    tl::MeshData m;
    const tl::Vec3 apex{0, height, 0}, centre{};
    for (int i = 0; i < seg; ++i) {
      const float a0 = 2 * tl::kPi * static_cast<float>(i) / static_cast<float>(seg);
      const float a1 = 2 * tl::kPi * static_cast<float>(i + 1) / static_cast<float>(seg);
      const tl::Vec3 p0{radius * std::cos(a0), 0, radius * std::sin(a0)};
      const tl::Vec3 p1{radius * std::cos(a1), 0, radius * std::sin(a1)};
      tri(m, p0, apex, p1);
      tri(m, p1, centre, p0);
    }
    return m;
  });
}

MeshPtr grid(tl::Vec2 size, int cells) {
  cells = std::max(1, cells);
  return cached(key_of("grid", {size.x, size.y, float(cells)}), [size, cells] {
    tl::MeshData m;
    const float fc = static_cast<float>(cells);
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        // Centres the sheet on the origin in the XZ plane: with 4 cells and a width of 8, column 1
        // lies at (0.25 - 0.5) * 8 = -2.
        auto P = [&](int i, int j) {
          return tl::Vec3{(static_cast<float>(i) / fc - 0.5f) * size.x, 0, (static_cast<float>(j) / fc - 0.5f) * size.y};
        };
        auto U = [&](int i, int j) { return tl::Vec2{static_cast<float>(i) / fc, static_cast<float>(j) / fc}; };
        tri(m, P(x, z), P(x, z + 1), P(x + 1, z + 1), U(x, z), U(x, z + 1), U(x + 1, z + 1));
        tri(m, P(x, z), P(x + 1, z + 1), P(x + 1, z), U(x, z), U(x + 1, z + 1), U(x + 1, z));
      }
    return m;
  });
}

tl::Object& part(tl::Scene& s, tl::Object& parent, std::string name, std::shared_ptr<const tl::MeshData> mesh,
                 const tl::MaterialPtr& material, tl::Vec3 local_position, tl::Quat local_rotation, tl::Vec3 pivot) {
  tl::Object& joint = s.create(std::move(name), &parent);
  joint.local_position = local_position;
  joint.local_rotation = local_rotation;
  tl::Object* holder = &joint;
  // A non-zero pivot moves the mesh to a child, so the joint can turn about a point other than the
  // mesh's centre. The joint is what is returned, and in that case it has no renderer itself.
  if (pivot != tl::Vec3{}) {
    holder = &s.create("Mesh", &joint);
    holder->local_position = pivot;
  }
  auto& r = holder->add<tl::MeshRenderer>();
  r.mesh = std::move(mesh);
  r.set_material(material);
  return joint;
}

}  // namespace shapes

namespace shapes {

tl::Object& quadruped(tl::Scene& s, tl::Object& root, const QuadrupedStyle& st) {
  tl::Object& model = s.create("Model", &root);
  model.local_scale = tl::Vec3::one() * st.scale;
  auto fur = tl::make_material("Fur", st.fur);
  auto dark = tl::make_material("FurDark", st.dark);
  part(s, model, "Body", ellipsoid({0.22f, 0.24f, 0.5f}), fur, {0, 0.62f, 0});
  tl::Object& head = part(s, model, "Head", ellipsoid({0.15f, 0.15f, 0.19f}), fur, {0, 0.86f, 0.52f});
  // Half the length is added to the offset below, so the snout's back stays at z = 0.14 inside the
  // head and only the front moves. A snout of 1 is 0.18 long and ends at 0.32.
  const float sl = 0.18f * st.snout;
  part(s, head, "Snout", box({0.11f, 0.09f, sl}), dark, {0, -0.04f, 0.14f + sl * 0.5f});
  for (float side : {-1.0f, 1.0f}) {
    auto ear = st.round_ears ? ellipsoid({0.05f, 0.05f, 0.03f}, 6, 3) : cone(0.05f, 0.12f, 5);
    part(s, head, side < 0 ? "Ear_L" : "Ear_R", ear, dark, {side * 0.08f, 0.11f, -0.03f});
  }
  part(s, model, "Tail", cone(0.05f, st.round_ears ? 0.1f : 0.35f, 5), fur, {0, 0.72f, -0.46f},
       tl::Quat::euler(-120, 0, 0));
  const char* names[4] = {"Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"};
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0) ? -0.13f : 0.13f;
    const float z = i < 2 ? 0.3f : -0.3f;
    // The joint sits at the hip, 0.5 up, and the pivot hangs the 0.5 tall box below it. The foot
    // thus rests at y = 0 and the leg swings from its top.
    part(s, model, names[i], box({0.09f, 0.5f, 0.1f}), dark, {x, 0.5f, z}, {}, {0, -0.25f, 0});
  }
  return model;
}

namespace {

// Five keys sample one sine wave. With a swing of 18 and phase 0 the angles are 0, 18, 0, -18, 0;
// phase 0.5 flips the signs. The first and last keys agree, so the loop has no jump.
tl::AnimationCurve leg_curve(const std::string& leg, float period, float swing, float phase) {
  tl::AnimationCurve c;
  c.path = "Model/" + leg;
  for (int k = 0; k <= 4; ++k) {
    const float t = period * static_cast<float>(k) / 4;
    const float a = swing * std::sin(2 * tl::kPi * (static_cast<float>(k) / 4 + phase));
    c.rotation.push_back({t, tl::Quat::euler(a, 0, 0)});
  }
  return c;
}

tl::AnimationClipPtr gait(const std::string& name, float period, float swing) {
  auto clip = std::make_shared<tl::AnimationClip>();
  clip->name = name;
  clip->length = period;
  clip->wrap = tl::WrapMode::Loop;
  // Diagonal pairs swing together, as a trot.
  clip->curves = {leg_curve("Leg_FL", period, swing, 0), leg_curve("Leg_BR", period, swing, 0),
                  leg_curve("Leg_FR", period, swing, 0.5f), leg_curve("Leg_BL", period, swing, 0.5f)};
  return clip;
}

}  // namespace

// Clips are built once per name and shared. Any name not matched below gets the idle motion,
// stored under the requested name though the clip calls itself "Idle".
tl::AnimationClipPtr quadruped_clip(const std::string& name) {
  static std::mutex mu;
  static std::map<std::string, tl::AnimationClipPtr> clips;
  std::lock_guard lock(mu);
  if (auto it = clips.find(name); it != clips.end()) return it->second;
  tl::AnimationClipPtr clip;
  if (name == "Walk") {
    clip = gait(name, 1.0f, 18);
  } else if (name == "Run") {
    clip = gait(name, 0.45f, 38);
  } else if (name == "Attack") {
    clip = std::make_shared<tl::AnimationClip>();
    clip->name = name;
    clip->length = 1.0f;
    clip->wrap = tl::WrapMode::Once;
    tl::AnimationCurve head;
    head.path = "Model/Head";
    // Keys are full local positions, not offsets, so the first and last repeat the head's place in
    // the model. The head lunges 0.23 forward, holds from 0.45 to 0.6 s, then returns.
    head.position = {{0, {0, 0.86f, 0.52f}}, {0.45f, {0, 0.8f, 0.75f}}, {0.6f, {0, 0.8f, 0.75f}}, {1.0f, {0, 0.86f, 0.52f}}};
    head.rotation = {{0, {}}, {0.45f, tl::Quat::euler(15, 0, 0)}, {1.0f, {}}};
    clip->curves.push_back(head);
  } else if (name == "Dead") {
    clip = std::make_shared<tl::AnimationClip>();
    clip->name = name;
    clip->length = 0.6f;
    clip->wrap = tl::WrapMode::ClampForever;
    tl::AnimationCurve body;
    body.path = "Model";
    // Rolled onto its side, the body reaches 0.22 below its axis at scale 1, so raising the model
    // by 0.25 keeps it just above the ground.
    body.position = {{0, {}}, {0.6f, {0, 0.25f, 0}}};
    body.rotation = {{0, {}}, {0.6f, tl::Quat::euler(0, 0, 90)}};
    clip->curves.push_back(body);
  } else {
    clip = std::make_shared<tl::AnimationClip>();
    clip->name = "Idle";
    clip->length = 2.0f;
    clip->wrap = tl::WrapMode::Loop;
    tl::AnimationCurve tail;
    tail.path = "Model/Tail";
    // Each key repeats the tail's built tilt of -120, because the curve replaces the rotation;
    // only the sideways angle swings.
    tail.rotation = {{0, tl::Quat::euler(-120, -15, 0)}, {1.0f, tl::Quat::euler(-120, 15, 0)}, {2.0f, tl::Quat::euler(-120, -15, 0)}};
    tl::AnimationCurve head;
    head.path = "Model/Head";
    head.rotation = {{0, {}}, {1.0f, tl::Quat::euler(8, 0, 0)}, {2.0f, {}}};
    clip->curves = {tail, head};
  }
  clips[name] = clip;
  return clip;
}

}  // namespace shapes
