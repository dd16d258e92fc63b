/*
 * Computes renderer bounds, perspective camera matrices and conversions between screen and world
 * points, and keeps particles and trails moving in time. The camera functions share the screen
 * size scaled by the viewport rectangle, so matrices and point conversions agree on aspect.
 * Particles age, move and spawn in advance, which on_frame calls with the frame's delta and
 * simulate calls in slices. Trails record positions in the late step.
 */
#include "platform/core/Render.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/MeshData.h"

namespace tl {

TL_DESCRIBE(Renderer) {}
TL_DESCRIBE(MeshRenderer) {}
TL_DESCRIBE(Camera) {
  t.field("fieldOfView", &Camera::field_of_view).field("depth", &Camera::depth);
}
TL_DESCRIBE(Light) {}
TL_DESCRIBE(ColorTintEffect) {}
TL_DESCRIBE(RadialBlurEffect) {}
TL_DESCRIBE(OutlineEffect) {}
TL_DESCRIBE(ThermalSignature) {}
TL_DESCRIBE(ParticleSystem) {}
TL_DESCRIBE(TrailRenderer) {}
TL_DESCRIBE(LineRenderer) {}

// With a mesh, the box is a cube whose half side is the length of the scaled extents, so it
// encloses the mesh at any rotation: extents (1, 2, 2) at scale 1 give 3. Other renderers get a
// one-unit cube around their position.
Bounds Renderer::bounds() const {
  Vec3 p = object().position();
  if (auto* mr = dynamic_cast<const MeshRenderer*>(this); mr && mr->mesh) {
    Vec3 s = object().lossy_scale();
    Vec3 e = scale(mr->mesh->bounds.extents, s);
    float r = e.length();
    return {object().transform_point(mr->mesh->bounds.center), {r, r, r}};
  }
  return {p, {0.5f, 0.5f, 0.5f}};
}

Camera::Camera() {}

float Camera::aspect() const {
  const auto& sc = engine().screen;
  float w = sc.width * viewport_w, h = sc.height * viewport_h;
  return h > 0 ? w / h : 1.0f;
}

Mat4 Camera::projection() const {
  Mat4 m;
  float f = 1.0f / std::tan(field_of_view * kDeg2Rad * 0.5f);
  float a = aspect();
  for (float& x : m.m) x = 0;
  m.at(0, 0) = f / a;
  m.at(1, 1) = f;
  // Looking down +Z (left-handed): depth maps near..far to -1..1.
  m.at(2, 2) = (far_clip + near_clip) / (far_clip - near_clip);
  // Row 3 copies view z into w, so after the divide a point at near_clip gives -near / near = -1
  // and one at far_clip gives far / far = 1. The two distances must differ.
  m.at(2, 3) = -2.0f * far_clip * near_clip / (far_clip - near_clip);
  m.at(3, 2) = 1;
  return m;
}

Mat4 Camera::view() const {
  Quat inv = object().rotation().inverse();
  Vec3 p = object().position();
  Mat4 r = Mat4::trs({}, inv, Vec3::one());
  Mat4 t = Mat4::trs(-p, Quat::identity(), Vec3::one());
  return r * t;
}

Vec3 Camera::screen_to_world_point(Vec3 s) const {
  const auto& sc = engine().screen;
  float w = sc.width * viewport_w, h = sc.height * viewport_h;
  if (w <= 0 || h <= 0) return object().position();
  float nx = (s.x - sc.width * viewport_x) / w * 2 - 1;
  float ny = (s.y - sc.height * viewport_y) / h * 2 - 1;
  float th = std::tan(field_of_view * kDeg2Rad * 0.5f);
  // Half the view's height at depth z is z * th. At 60 degrees and a full 1280x720 view, the point
  // (1280, 360) at depth 10 gives nx = 1, ny = 0 and a local point near (10.26, 0, 10).
  Vec3 local{nx * th * aspect() * s.z, ny * th * s.z, s.z};
  return object().position() + object().rotation() * local;
}

Vec3 Camera::world_to_screen_point(Vec3 wp) const {
  const auto& sc = engine().screen;
  Vec3 local = object().rotation().inverse() * (wp - object().position());
  float th = std::tan(field_of_view * kDeg2Rad * 0.5f);
  // The divisions below are by z, so a point level with the camera has no screen position. Points
  // behind the camera keep their negative z, which lets a caller tell them apart.
  if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
  float nx = local.x / (local.z * th * aspect()), ny = local.y / (local.z * th);
  float w = sc.width * viewport_w, h = sc.height * viewport_h;
  return {(nx + 1) * 0.5f * w + sc.width * viewport_x, (ny + 1) * 0.5f * h + sc.height * viewport_y, local.z};
}

ColorTintEffect::ColorTintEffect() {}
RadialBlurEffect::RadialBlurEffect() {}
OutlineEffect::OutlineEffect() {}

// ---------------------------------------------------------------- particles

ParticleSystem::ParticleSystem() {}

void ParticleSystem::on_created() {
  if (play_on_awake) play(false);
}

void ParticleSystem::play(bool with_children) {
  if (!playing_) {
    playing_ = true;
    time_ = 0;
    emit_carry_ = 0;
    Engine& e = engine();
    for (int i = 0; i < burst && static_cast<int>(particles_.size()) < max_particles; ++i) {
      Vec3 dir = (object().forward() + e.random().inside_unit_sphere() * spread).normalized();
      particles_.push_back({object().position(), dir * start_speed, 0, start_life, start_size, start_color});
    }
  }
  if (with_children)
    for (auto* ps : object().get_all_in_children<ParticleSystem>(false))
      if (ps != this) ps->play(false);
}

void ParticleSystem::stop(bool with_children) {
  playing_ = false;
  if (with_children)
    for (auto* ps : object().get_all_in_children<ParticleSystem>(true))
      if (ps != this) ps->stop(false);
}

void ParticleSystem::simulate(float t, bool with_children, bool restart) {
  if (restart) {
    particles_.clear();
    time_ = 0;
  }
  playing_ = true;
  // Step in slices so emission and motion stay smooth for long jumps.
  float left = t;
  while (left > 1e-7f) {
    float dt = std::min(left, 0.05f);
    advance(dt);
    left -= dt;
  }
  if (with_children)
    for (auto* ps : object().get_all_in_children<ParticleSystem>(true))
      if (ps != this) ps->simulate(t, false, restart);
}

void ParticleSystem::advance(float dt) {
  time_ += dt;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
  if (!playing_) return;
  // A one-shot system past its duration emits nothing more but counts as playing until its last
  // particle has died.
  if (!looping && time_ > duration) {
    playing_ = !particles_.empty();
    return;
  }
  emit_carry_ += emission_rate * dt;
  Engine& e = engine();
  // Fractions carry over between calls: at 20 per second and steps of 0.02 s each call adds 0.4,
  // so the third reaches 1.2, emits one particle and keeps 0.2.
  while (emit_carry_ >= 1 && static_cast<int>(particles_.size()) < max_particles) {
    emit_carry_ -= 1;
    Vec3 dir = (object().forward() + e.random().inside_unit_sphere() * spread).normalized();
    particles_.push_back({object().position(), dir * start_speed, 0, start_life, start_size, start_color});
  }
  // At the particle cap the unmet emission is dropped, otherwise it would burst out once there is
  // room.
  if (emit_carry_ >= 1) emit_carry_ = 0;
}

void ParticleSystem::on_frame() {
  const Time& t = engine().time();
  advance(unscaled_time ? t.unscaled_delta_time : t.delta_time);
}

// ---------------------------------------------------------------- trails

TrailRenderer::TrailRenderer() {}

void TrailRenderer::on_late_frame() {
  double now = engine().time().time;
  // Here time is the trail's point lifetime, not the clock. Points expire even with emitting off,
  // so a stopped trail fades away.
  std::erase_if(points_, [&](const Point& p) { return now - p.born > time; });
  if (emitting) {
    Vec3 pos = object().position();
    if (points_.empty() || distance(points_.back().position, pos) > 0.05f) points_.push_back({pos, now});
  }
}

}  // namespace tl
