#pragma once
// Turns the live game into a DrawList each frame: cameras with their image effects,
// meshes, particles, trails, lines, light, fog and sky, then every canvas's widgets and
// the house ads on top. It only reads the game; nothing in the scene changes here.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "render/DrawList.h"
#include "render/UiTree.h"

namespace tl {

class GlRenderer;
class TextEngine;

class SceneView {
 public:
  // With a renderer, texture names become its textures and text is measured with its fonts;
  // without one (tests) textures stay 0 and the caret is placed by estimate.
  explicit SceneView(GlRenderer* renderer = nullptr);

  // Clears `out` and fills it for a frame of width x height pixels.
  void build(Engine& e, int width, int height, DrawList& out);

  // The widget under a pressed pointer draws darker, as a pressed button does.
  void set_pressed(const Object* o) { pressed_ = o; }
  // The interface nodes of the last build, in drawing order.
  const std::vector<UiNode>& ui_nodes() const { return ui_; }

  // The "_Exposure" of a plain daylight sky; storms sit lower and flash up to it.
  static constexpr float kNominalExposure = 0.85f;

 private:
  struct Inherited {
    bool hot = false;
    const OutlineEffect* outline = nullptr;
  };
  void walk_world(Engine& e, Object& o, Inherited inh, DrawList& out);
  void add_cameras(Engine& e, DrawList& out);
  void add_ui(Engine& e, int width, int height, DrawList& out);
  void add_widget(Engine& e, const UiNode& n, DrawList& out);
  void add_ads(Engine& e, int width, int height, DrawList& out);
  TextureId texture(const std::string& name);
  float text_width(const std::string& s, float size);

  GlRenderer* renderer_ = nullptr;
  TextEngine* text_ = nullptr;
  std::map<std::string, TextureId, std::less<>> textures_;
  const Object* pressed_ = nullptr;
  std::vector<UiNode> ui_;
  std::vector<Camera*> cameras_;
  bool any_outline_ = false;
  Color outline_color_{1, 0.3f, 0.1f, 1};
  float outline_width_ = 2;
  bool light_found_ = false;
};

// "<size=N>" tags in canvas units scaled to screen pixels, so rich text grows with the window.
std::string scale_size_tags(const std::string& text, float scale);

}  // namespace tl
