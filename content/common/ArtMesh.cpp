#include "content/common/ArtMesh.h"

#include <cmath>

namespace art {

tl::Color mix(tl::Color a, tl::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

MeshBuilder& MeshBuilder::triangle(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Color col) {
  // Left-handed, clockwise seen from the front: normal = (b - a) x (c - a).
  tl::Vec3 n = tl::cross(b - a, c - a).normalized();
  auto base = static_cast<uint32_t>(m_.positions.size());
  for (tl::Vec3 p : {a, b, c}) {
    m_.positions.push_back(p);
    m_.normals.push_back(n);
    m_.colors.push_back(col);
    m_.uvs.push_back({p.x, p.z});
  }
  m_.indices.insert(m_.indices.end(), {base, base + 1, base + 2});
  return *this;
}

MeshBuilder& MeshBuilder::quad(tl::Vec3 a, tl::Vec3 b, tl::Vec3 c, tl::Vec3 d, tl::Color col) {
  triangle(a, b, c, col);
  return triangle(a, c, d, col);
}

// The shapes themselves come from the engine's mesh generators; this places them.
MeshBuilder& MeshBuilder::placed(tl::MeshData part, const Pose& pose) {
  tl::MeshData m = tl::meshgen::transformed(std::move(part), tl::Mat4::trs(pose.position, pose.rotation, pose.scale));
  return append(m, {});
}

MeshBuilder& MeshBuilder::box(const Pose& pose, tl::Color c) { return placed(tl::meshgen::box(tl::Vec3::one(), c), pose); }

MeshBuilder& MeshBuilder::sphere(const Pose& pose, tl::Color c, int rings, int segments) {
  return placed(tl::meshgen::sphere(0.5f, segments, rings, c), pose);
}

MeshBuilder& MeshBuilder::cylinder(const Pose& pose, tl::Color c, int segments, float top_scale) {
  return placed(tl::meshgen::detail::revolve({{0.5f, -0.5f}, {0.5f * top_scale, 0.5f}}, segments, c, true, top_scale > 0), pose);
}

MeshBuilder& MeshBuilder::append(const tl::MeshData& other, const Pose& pose) {
  auto base = static_cast<uint32_t>(m_.positions.size());
  for (size_t i = 0; i < other.positions.size(); ++i) {
    m_.positions.push_back(pose.apply(other.positions[i]));
    m_.normals.push_back(i < other.normals.size() ? (pose.rotation * other.normals[i]).normalized() : tl::Vec3::up());
    m_.colors.push_back(i < other.colors.size() ? other.colors[i] : tl::Color::white());
    m_.uvs.push_back(i < other.uvs.size() ? other.uvs[i] : tl::Vec2{});
  }
  for (uint32_t i : other.indices) m_.indices.push_back(base + i);
  return *this;
}

MeshPtr MeshBuilder::build() {
  auto out = std::make_shared<tl::MeshData>(std::move(m_));
  out->recompute_bounds();
  out->version = 1;
  m_ = {};
  return out;
}

}  // namespace art
