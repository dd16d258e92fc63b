#pragma once
// One frame as the window draws it: plain data the scene fills each frame. The renderer
// reads it and keeps nothing of it except GPU copies of meshes and textures.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/MeshData.h"
#include "render/SkinnedInstance.h"

namespace tl {

// 0 is "no texture"; names map to ids through Renderer::texture().
using TextureId = uint32_t;

enum class ClearMode { Sky, Color, DepthOnly, Nothing };

struct PostEffects {
  float radial_blur = 0;         // 0 off; about 0.1 .. 1
  Vec2 blur_center{0.5f, 0.5f};  // in the camera's viewport, 0..1, y up
  Color tint = Color::white();
  float tint_strength = 0;       // 0 off
  bool thermal = false;          // dark tinted world, emissive meshes glow
  bool outline = false;          // draws a rim around meshes flagged `outline`
  Color outline_color{1, 0.3f, 0.1f, 1};
  float outline_width = 2;       // pixels

  bool any() const { return radial_blur > 0 || tint_strength > 0 || thermal || outline; }
};

struct CameraView {
  Vec3 position;
  Quat rotation;                   // looks along +Z, +Y up
  float fov = 60;                  // vertical, degrees
  float near_clip = 0.1f, far_clip = 1000;
  float viewport_x = 0, viewport_y = 0, viewport_w = 1, viewport_h = 1;  // normalized, y up from the bottom
  float depth = 0;                 // lower draws first
  ClearMode clear = ClearMode::Sky;
  Color clear_color{0.2f, 0.3f, 0.4f, 1};
  uint32_t culling_mask = 0xFFFFFFFFu;  // bit per mesh layer
  PostEffects effects;
};

struct MeshMaterial {
  Color color = Color::white();
  TextureId texture = 0;
  Vec2 texture_offset;             // added to the UVs (scrolling water)
  Vec2 texture_scale{1, 1};
  bool emissive = false;           // hot in the thermal look
  bool unlit = false;
  bool double_sided = false;
  float alpha = 1;                 // < 1 blends, drawn after the opaque meshes
};

// A coarser stand-in, used from `distance` metres on (as seen through a 60 degree lens:
// zooming in brings the detail back).
struct MeshLod {
  std::shared_ptr<const MeshData> mesh;
  float distance = 0;
};

struct MeshInstance {
  MeshInstance() = default;
  MeshInstance(std::shared_ptr<const MeshData> m, const Mat4& w = {}, const MeshMaterial& mat = {})
      : mesh(std::move(m)), world(w), material(mat) {}

  // Shared with the scene; the renderer caches the upload by identity and `version`.
  std::shared_ptr<const MeshData> mesh;
  Mat4 world;
  MeshMaterial material;
  int layer = 0;                   // 0..31, tested against CameraView::culling_mask
  bool outline = false;
  std::vector<MeshLod> lods;       // nearest first
  float draw_distance = 0;         // beyond it the instance is skipped; 0: the camera's far plane
};

struct DirectionalLight {
  Vec3 direction{0.3f, -1, 0.5f};  // where the light travels
  Color color = Color::white();
  float intensity = 1;
};

enum class FogMode { Off, Linear, Exponential, ExponentialSquared };

struct Fog {
  FogMode mode = FogMode::Off;
  Color color{0.7f, 0.75f, 0.8f, 1};
  float density = 0.01f;           // exponential modes
  float start = 50, end = 400;     // linear mode
};

struct Sky {
  Color top{0.25f, 0.45f, 0.8f, 1};
  Color horizon{0.75f, 0.82f, 0.9f, 1};
  Color ground{0.35f, 0.33f, 0.3f, 1};
  float rotation = 0;              // "_Rotation", degrees about Y (moves the clouds)
  float exposure = 1;              // "_Exposure"; lightning pushes it up
  float clouds = 0.5f;             // 0 clear .. 1 overcast
};

// Ground with no holes (a GroundCover): over the world x/z rectangle [min, max] it lies
// nowhere lower than `lowest`. A camera that draws its layer needs the sky only where a
// view ray can pass over it.
struct GroundBound {
  bool valid = false;
  int layer = 0;
  Vec2 min, max;
  float lowest = 0;
};

struct Particle3D {
  Vec3 position;
  float size = 0.1f;               // world metres, edge of the billboard
  Color color = Color::white();
};

struct ParticleBatch {
  std::vector<Particle3D> particles;
  TextureId texture = 0;           // 0: a soft round dot
  bool additive = false;
  int layer = 0;
};

// A ribbon through the points that always faces the camera; colour blends from
// `color` at the first point to `end_color` at the last.
struct Trail {
  std::vector<Vec3> points;
  float width = 0.05f;
  Color color = Color::white();
  Color end_color = Color::white();
  int layer = 0;
};

// ---- Interface, in screen pixels: origin top left, y down.

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

enum class FillMode { None, Horizontal, Vertical, Radial360 };
// Horizontal: Left/Right. Vertical: Bottom/Top. Radial: where the filled arc starts.
enum class FillOrigin { Left, Right, Bottom, Top };

struct UiQuad {
  Rect rect;
  Color color = Color::white();
  TextureId texture = 0;           // 0: plain colour
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v0 at the top edge
  FillMode fill = FillMode::None;
  float fill_amount = 1;
  FillOrigin fill_origin = FillOrigin::Left;
  bool fill_clockwise = true;
  float rotation = 0;              // degrees clockwise about the centre
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct UiText {
  Rect rect;
  std::string text;                // may hold <size=N>, <b>, <color=#rrggbb[aa]> tags
  float font_size = 24;            // pixels
  Color color = Color::white();
  HAlign halign = HAlign::Left;
  VAlign valign = VAlign::Top;
  bool bold = false;
  bool wrap = true;                // word wrap inside rect.w
  bool outline = false;
  Color outline_color = Color::black();
  int visible_chars = -1;          // typewriter: the first N glyphs of the full layout, -1 all
  float line_spacing = 1;
};

struct UiPushClip {
  Rect rect;                       // intersected with the enclosing clip
};
struct UiPopClip {};

using UiCommand = std::variant<UiQuad, UiText, UiPushClip, UiPopClip>;

struct DrawList {
  std::vector<CameraView> cameras;
  std::vector<MeshInstance> meshes;
  std::vector<SkinnedInstance> skinned;  // drawn with the opaque meshes
  std::vector<ParticleBatch> particles;
  std::vector<Trail> trails;
  DirectionalLight light;
  Color ambient{0.4f, 0.4f, 0.45f, 1};
  Fog fog;
  Sky sky;
  GroundBound ground;
  std::vector<UiCommand> ui;       // drawn in order, over every camera
  Color background = Color::black();  // what shows where no camera draws

  void clear() {
    cameras.clear();
    meshes.clear();
    skinned.clear();
    particles.clear();
    trails.clear();
    ui.clear();
    ground = {};
  }
  UiQuad& quad(Rect r, Color c = Color::white(), TextureId tex = 0) {
    UiQuad q;
    q.rect = r;
    q.color = c;
    q.texture = tex;
    return std::get<UiQuad>(ui.emplace_back(q));
  }
  UiText& text(Rect r, std::string s, float size, Color c = Color::white()) {
    UiText t;
    t.rect = r;
    t.text = std::move(s);
    t.font_size = size;
    t.color = c;
    return std::get<UiText>(ui.emplace_back(std::move(t)));
  }
  void push_clip(Rect r) { ui.emplace_back(UiPushClip{r}); }
  void pop_clip() { ui.emplace_back(UiPopClip{}); }
};

}  // namespace tl
