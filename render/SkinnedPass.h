#pragma once
// Draws the frame's skinned meshes: bones blended on the GPU, smooth normals, the same
// light, fog, heat and outline mask as the other opaque meshes. Keeps GPU copies of the
// meshes it has drawn, by identity and version, and lets go of the ones no longer alive.
#include <memory>
#include <string>
#include <unordered_map>

#include "render/Gl.h"
#include "render/GpuMeshCache.h"
#include "render/RenderPass.h"

namespace tl {

class SkinnedPass {
 public:
  static constexpr int kMaxBones = 32;

  // Needs the renderer's GL context current; false with a reason when the shader fails.
  bool init(std::string* error);
  SkinnedPass();
  ~SkinnedPass();
  SkinnedPass(const SkinnedPass&) = delete;
  SkinnedPass& operator=(const SkinnedPass&) = delete;

  // Inside the camera's opaque pass: depth test on, its target bound.
  void draw(const CameraFrame& f);
  // Drops GPU copies of meshes nobody holds any more.
  void sweep();

 private:
  struct Gpu;
  struct Program {
    GLuint id = 0;
    GLint bones, viewproj, color, to_light, light_color, ambient, unlit, mask, cam, fog, fog_color;
  };
  const Gpu* upload(const std::shared_ptr<const MeshData>& mesh);

  Program prog_[4][2];  // by fog mode, mask
  GpuMeshCache<Gpu> meshes_;
  std::vector<float> bone_buffer_;
  RenderStats* f_stats_ = nullptr;  // the frame being drawn
};

}  // namespace tl
