#pragma once
// Draws a DrawList with OpenGL: cameras in depth order, each with its post effects, then
// the interface on top. Everything lands in an offscreen frame first, so screenshots read
// the same pixels whether or not a window shows them.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/DrawList.h"
#include "render/Gl.h"
#include "render/GpuMeshCache.h"
#include "render/PostPlan.h"
#include "render/ProceduralTextures.h"
#include "render/RenderPass.h"
#include "render/Text.h"
#include "render/UiDraw.h"

namespace tl {

struct RenderStats {
  int draw_calls = 0;
  int triangles = 0;
  int meshes_culled = 0;
  int mesh_uploads = 0;
};

class SkinnedPass;
class UiPainter;

class GlRenderer {
 public:
  // Needs a current GL context with the functions loaded (Window::open does both).
  static std::unique_ptr<GlRenderer> create(std::string* error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void render(const DrawList& list, int width, int height);
  // Copies the last frame to the window's own framebuffer (call before Window::swap).
  void present(int window_width, int window_height);
  // The last frame, top row first, alpha forced opaque.
  bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  // Waits until the GPU has finished the frame (benchmarks, readbacks).
  void finish() const;

  // A built-in texture by name, created on first use, or one made by create_texture; 0 if unknown.
  TextureId texture(std::string_view name);
  // Adds or replaces a named texture.
  TextureId create_texture(const std::string& name, const Image8& image);
  bool texture_size(TextureId id, int& width, int& height) const;

  TextEngine& text() { return text_; }
  // How the interface is planned (benchmarks compare with drawing it command by command),
  // and what the last frame's plan shaded.
  void set_ui_plan(const UiPlanOptions& o) { ui_options_ = o; }
  const UiPlanStats& ui_stats() const { return ui_stats_; }
  const RenderStats& stats() const { return stats_; }
  size_t cached_meshes() const { return meshes_.size(); }
  int frame_width() const { return frame_w_; }
  int frame_height() const { return frame_h_; }

 private:
  GlRenderer();  // defined where DrawItem is complete
  struct GpuMesh;
  struct Target;
  struct Programs;
  struct PostProgram;

  bool init(std::string* error);
  void ensure_targets(int w, int h);
  const GpuMesh* mesh_for(const std::shared_ptr<const MeshData>& mesh);
  void sweep_meshes();
  struct DrawItem;
  // The camera's passes, in the order draw_camera runs them.
  void draw_camera(const DrawList& list, const CameraView& cam, int vx, int vy, int vw, int vh, GLuint fbo, bool post);
  CameraFrame begin_camera(const DrawList& list, const CameraView& cam, int vx, int vy, int vw, int vh, GLuint fbo, bool post);
  void collect_visible(const CameraFrame& f);
  void opaque_pass(const CameraFrame& f);
  void sky_pass(const CameraFrame& f);
  void transparent_pass(const CameraFrame& f);
  void effects_pass(const CameraFrame& f);
  void end_camera();
  bool is_textured(TextureId id) const;
  void draw_items(const CameraFrame& f, const std::vector<DrawItem>& items);
  void draw_post(const PostPlan& plan, const PostEffects& effects);
  void plan_interface(const DrawList& list, int width, int height);
  UiBackdrop backdrop(const DrawList& list, int width, int height) const;
  void hide_under_interface(const CameraFrame& f);
  void draw_ui();
  GLuint gl_texture(TextureId id) const;
  GLuint glyph_texture(int page);
  const PostProgram* post_program(int bits);
  // Post effects: whether drawing into `t` writes the mask too (binds t's framebuffer).
  void set_mask_writes(Target& t, bool on);

  std::unique_ptr<Programs> prog_;
  std::unique_ptr<SkinnedPass> skinned_;
  std::unique_ptr<Target> frame_, scene_, half_;
  BoneBoxes bone_boxes_;  // post effects: where skinned meshes can be on screen
  int frame_w_ = 0, frame_h_ = 0;
  GLuint empty_vao_ = 0;
  GLuint dyn_vao_ = 0, dyn_vbo_ = 0;   // particles and trails

  struct TexEntry {
    std::string name;
    GLuint gl = 0;
    int w = 0, h = 0;
  };
  std::vector<TexEntry> textures_;     // id - 1
  std::map<std::string, TextureId, std::less<>> texture_names_;
  std::map<std::string, bool, std::less<>> unknown_logged_;
  std::vector<GLuint> glyph_pages_;
  std::vector<uint64_t> glyph_revisions_;
  TextureId white_ = 0, dot_ = 0, noise_ = 0;

  GpuMeshCache<GpuMesh> meshes_;
  std::vector<DrawItem> opaque_, blended_;
  uint64_t frame_no_ = 0;
  uint64_t mesh_serial_ = 0;  // counts mesh uploads, for a draw order that is the same every run
  RenderStats stats_;
  TextEngine text_;
  bool text_warned_ = false;

  // The 3D passes (scene): the mesh program variant for a camera, bound and set up for it.
  struct MeshProgram;
  const MeshProgram& use_mesh_program(const CameraFrame& f, bool textured, bool pixel_fog, bool instanced);
  uint64_t camera_serial_ = 0;   // counts cameras drawn, to know which programs hold whose uniforms
  GLuint bound_mesh_program_ = 0;
  GLuint sky_clouds_ = 0;        // the sky's cloud layer, made on first use
  std::future<std::vector<uint8_t>> sky_clouds_bake_;  // its texels, baked aside from the start
  static std::vector<uint8_t> bake_sky_clouds();
  GLuint instance_vbo_ = 0;      // copies' matrices for instanced draws
  std::vector<float> instance_data_;
  GLuint sky_vao_ = 0, sky_vbo_ = 0;  // the sky's cells, rebuilt for every camera
  std::vector<float> sky_corners_;

  // The interface (draw_ui): its programs, and what each texture holds where.
  std::unique_ptr<UiPainter> ui_painter_;
  UiTextureTable ui_textures_;
  UiPlanOptions ui_options_;
  UiPlanStats ui_stats_;
  std::vector<UiQuadOut> ui_quads_;    // this frame's plan, made before the cameras draw
  bool ui_hides_ = false;              // the camera being drawn may leave those pixels out
};

}  // namespace tl
