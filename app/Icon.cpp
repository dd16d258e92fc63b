/*
 * Draws the icon by running a small engine with one scene for a single frame in an offscreen
 * window, then saving the rendered picture as a PNG. Each step that can fail returns its error
 * text at once, and run_icon turns that text into exit code 1.
 */
#include "app/Icon.h"

#include <cstdio>
#include <cstdlib>

#include "content/menus/MenuUi.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Screenshot.h"
#include "render/Window.h"

namespace tl {

namespace {

// The forest at dusk seen through the scope: the lens, its dark rim and an amber reticle.
void build_icon(Scene& s) {
  using namespace menus_ui;
  // The canvas is 720 units tall whatever the picture's size.
  Object& c = canvas(s, "Icon");
  // At 660 of 720 units the lens leaves a margin: in a 256 pixel icon it is about 235 pixels
  // across.
  image(s, c, "View", anchor::centre, {0, 0}, {660, 660}, Color::white(), "splash_forest");
  image(s, c, "Reticle", anchor::centre, {0, 0}, {600, 600}, palette::amber, "crosshair");
}

}  // namespace

std::string draw_icon(const std::string& path, int size) {
  // Set before the window opens, since SDL reads it when video starts; a driver already named in
  // the environment is kept.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions wo;
  wo.offscreen = true;
  wo.width = size;
  wo.height = size;
  std::string err;
  auto window = Window::open(wo, &err);
  if (!window) return "icon: no offscreen window (" + err + ")";
  auto renderer = GlRenderer::create(&err);
  if (!renderer) return "icon: no renderer (" + err + ")";
  Engine e;
  e.echo_log = false;
  e.screen.width = e.screen.native_width = size;
  e.screen.height = e.screen.native_height = size;
  e.register_scene("Icon", 0, &build_icon);
  e.open_scene("Icon");
  e.frame(1.0f / 60);
  SceneView view(renderer.get());
  DrawList list;
  view.build(e, size, size, list);
  renderer->render(list, size, size);
  if (!save_screenshot(*renderer, path, &err)) return "icon: " + err;
  return {};
}

int run_icon(const Options& o) {
  std::string err = draw_icon(o.args.at(0), o.icon_size);
  if (!err.empty()) {
    std::fprintf(stderr, "timberline: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace tl
