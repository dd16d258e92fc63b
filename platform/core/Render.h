#pragma once
// Rendering data the game logic reads and writes: cameras, materials, renderers, lights,
// particles, trails and image effects, and the engine-wide display settings. The window's
// renderer draws from these; headless runs keep the same state without drawing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

struct MeshData;

// Shared between renderers, like an asset; changing one changes every user.
struct Material {
  std::string name;
  Color color = Color::white();
  std::string main_texture;                       // "_MainTex"
  std::map<std::string, std::string> textures;    // other texture slots ("_Cube")
  std::map<std::string, float> floats;            // "_Rotation", "_Exposure" ...
  std::map<std::string, Vec2> texture_offsets;    // by slot name, "_MainTex" included
  bool unlit = false;
  bool emissive = false;  // glows in the thermal look
  bool transparent = false;

  float get_float(const std::string& k, float def = 0) const {
    auto it = floats.find(k);
    return it == floats.end() ? def : it->second;
  }
  void set_float(const std::string& k, float v) { floats[k] = v; }
  void set_texture(const std::string& slot, const std::string& tex) {
    if (slot == "_MainTex") main_texture = tex;
    else textures[slot] = tex;
  }
  std::string get_texture(const std::string& slot) const {
    if (slot == "_MainTex") return main_texture;
    auto it = textures.find(slot);
    return it == textures.end() ? std::string() : it->second;
  }
  Vec2 texture_offset(const std::string& slot = "_MainTex") const {
    auto it = texture_offsets.find(slot);
    return it == texture_offsets.end() ? Vec2{} : it->second;
  }
  void set_texture_offset(const std::string& slot, Vec2 o) { texture_offsets[slot] = o; }
};
using MaterialPtr = std::shared_ptr<Material>;
inline MaterialPtr make_material(std::string name, Color c) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = c;
  return m;
}

class Renderer : public Component {
  TL_COMPONENT(Renderer, Component)
 public:
  std::vector<MaterialPtr> materials;
  bool visible = true;  // set by the window each frame; headless keeps it true
  MaterialPtr material() const { return materials.empty() ? nullptr : materials.front(); }
  void set_material(MaterialPtr m) {
    if (materials.empty()) materials.push_back(std::move(m));
    else materials[0] = std::move(m);
  }
  Bounds bounds() const;
};

class MeshRenderer : public Renderer {
  TL_COMPONENT(MeshRenderer, Renderer)
 public:
  std::shared_ptr<const MeshData> mesh;
  bool skinned = false;
  bool cast_shadows = true;
  float draw_distance = 0;  // 0: the camera's far plane
};

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

class Camera : public Behaviour {
  TL_COMPONENT(Camera, Behaviour)
 public:
  Camera();
  float field_of_view = 60;
  float near_clip = 0.1f;
  float far_clip = 1000;
  float depth = 0;
  CameraClear clear_flags = CameraClear::Skybox;
  Color background{0.2f, 0.3f, 0.4f, 1};
  bool depth_texture = false;
  uint32_t culling_mask = 0xFFFFFFFFu;
  float viewport_x = 0, viewport_y = 0, viewport_w = 1, viewport_h = 1;
  bool orthographic = false;
  float orthographic_size = 5;

  // Screen point (pixels, y up from the bottom, z = distance from the camera) to world.
  Vec3 screen_to_world_point(Vec3 screen) const;
  Vec3 world_to_screen_point(Vec3 world) const;
  float aspect() const;
  Mat4 projection() const;
  Mat4 view() const;
};

class Light : public Component {
  TL_COMPONENT(Light, Component)
 public:
  Color color = Color::white();
  float intensity = 1;
  bool directional = true;
};

// A colour-tint camera filter, the thermal view's world tint among others.
class ColorTintEffect : public Behaviour {
  TL_COMPONENT(ColorTintEffect, Behaviour)
 public:
  ColorTintEffect();
  Color tint{0.2f, 0.5f, 1.0f, 1};
  float strength = 0.7f;
};

class RadialBlurEffect : public Behaviour {
  TL_COMPONENT(RadialBlurEffect, Behaviour)
 public:
  RadialBlurEffect();
  float amount = 0.4f;
  Vec2 center{0.5f, 0.5f};
};

// A highlight around an object's renderers.
class OutlineEffect : public Behaviour {
  TL_COMPONENT(OutlineEffect, Behaviour)
 public:
  OutlineEffect();
  Color color{1, 0.3f, 0.1f, 1};
  float width = 2;
};

// Glows in the thermal view.
class ThermalSignature : public Component {
  TL_COMPONENT(ThermalSignature, Component)
 public:
  float heat = 1;
};

struct Particle {
  Vec3 position, velocity;
  float age = 0, life = 1, size = 0.1f;
  Color color = Color::white();
};

class ParticleSystem : public Behaviour {
  TL_COMPONENT(ParticleSystem, Behaviour)
 public:
  ParticleSystem();
  float duration = 1;
  bool looping = false;
  bool play_on_awake = true;
  float emission_rate = 20;   // per second
  int burst = 0;              // emitted at once when played
  float start_life = 1;
  float start_speed = 2;
  float start_size = 0.1f;
  float spread = 0.3f;        // cone, as a fraction of the forward axis
  Vec3 gravity{0, -2, 0};
  Color start_color = Color::white();
  bool unscaled_time = false;
  int max_particles = 300;

  void play(bool with_children = true);
  void stop(bool with_children = true);
  bool is_playing() const { return playing_; }
  // Advances the system by t seconds at once (children too), without restarting it.
  void simulate(float t, bool with_children = true, bool restart = false);
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }

  void on_created() override;
  void on_frame() override;

 private:
  void advance(float dt);
  std::vector<Particle> particles_;
  bool playing_ = false;
  float time_ = 0;
  float emit_carry_ = 0;
};

class TrailRenderer : public Behaviour {
  TL_COMPONENT(TrailRenderer, Behaviour)
 public:
  TrailRenderer();
  float time = 0.5f;   // seconds a point lives
  float width = 0.05f;
  Color color{1, 1, 1, 0.6f};
  bool emitting = true;
  struct Point {
    Vec3 position;
    double born;
  };
  const std::vector<Point>& points() const { return points_; }
  void clear() { points_.clear(); }
  void on_late_frame() override;

 private:
  std::vector<Point> points_;
};

class LineRenderer : public Component {
  TL_COMPONENT(LineRenderer, Component)
 public:
  std::vector<Vec3> positions;
  float width = 0.05f;
  Color color = Color::white();
};

// Engine-wide display state (the last writer wins; nothing is stored).
struct RenderSettings {
  bool fog = false;
  Color fog_color{0.7f, 0.75f, 0.8f, 1};
  float fog_density = 0.01f;
  float fog_start = 50, fog_end = 400;
  MaterialPtr skybox;  // floats "_Rotation", "_Exposure"; colours in the material
  Color ambient{0.4f, 0.4f, 0.45f, 1};
};

struct ScreenState {
  int width = 1280, height = 720;            // what is rendered
  int native_width = 1280, native_height = 720;
  bool full_screen = false;
  int sleep_timeout = -2;                    // -1 never sleep, -2 system setting
  // Resolution changes from game logic; the window applies them.
  void set_resolution(int w, int h, bool full) {
    width = w;
    height = h;
    full_screen = full;
  }
};

struct QualityState {
  int level = 2;
  std::vector<std::string> names{"Low", "Medium", "High"};
};

}  // namespace tl
