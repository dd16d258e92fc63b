#pragma once
// What every pass of one camera shares: its matrices, frustum and lighting, worked out once
// when the camera starts. A pass that lives in its own file takes a `const CameraFrame&`
// and is called from GlRenderer::draw_camera at its place in the order.
#include <algorithm>

#include "platform/core/Math.h"
#include "render/DrawList.h"
#include "render/Gl.h"

namespace tl {

struct RenderStats;

struct Plane {
  float a, b, c, d;
};

struct Frustum {
  Plane planes[6];  // pointing inwards
  static Frustum of(const Mat4& viewproj);
  bool sphere_visible(Vec3 c, float r) const {
    for (const Plane& p : planes)
      if (p.a * c.x + p.b * c.y + p.c * c.z + p.d < -r) return false;
    return true;
  }
};

struct CameraFrame {
  const DrawList& list;
  const CameraView& cam;
  int vx, vy, vw, vh;            // viewport in target pixels
  bool post;                     // drawing into the post-effect target (mask attachment bound)
  Mat4 view, proj, viewproj;
  Frustum frustum;
  float zoom;                    // screen size against a 60 degree lens, for levels of detail
  int fog_mode;                  // 0..3, picks the shader variant
  Vec3 to_light;
  RenderStats* stats;
};

Mat4 view_matrix(Vec3 pos, Quat rot);
// Left-handed, looking down +Z; near..far maps to -1..1 as GL wants.
Mat4 projection_matrix(float fov, float aspect, float near_clip, float far_clip);
// General 4x4 inverse; a singular matrix gives identity.
Mat4 inverse(const Mat4& m);

// The uniforms every lit program (plain meshes, skinned meshes) takes from the camera and
// from the scene's light and fog. The program must be bound.
template <class Program>
void set_camera_uniforms(const Program& P, const CameraFrame& f) {
  const DrawList& list = f.list;
  gl::UniformMatrix4fv(P.viewproj, 1, GL_FALSE, f.viewproj.m);
  gl::Uniform3f(P.cam, f.cam.position.x, f.cam.position.y, f.cam.position.z);
  gl::Uniform3f(P.to_light, f.to_light.x, f.to_light.y, f.to_light.z);
  const float li = std::max(list.light.intensity, 0.0f);
  gl::Uniform3f(P.light_color, list.light.color.r * li, list.light.color.g * li, list.light.color.b * li);
  gl::Uniform3f(P.ambient, list.ambient.r, list.ambient.g, list.ambient.b);
  gl::Uniform4f(P.fog, static_cast<float>(list.fog.mode), list.fog.density, list.fog.start, list.fog.end);
  gl::Uniform3f(P.fog_color, list.fog.color.r, list.fog.color.g, list.fog.color.b);
}

}  // namespace tl
