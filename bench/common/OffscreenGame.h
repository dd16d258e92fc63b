#pragma once
// What a benchmark or a test needs to draw the real game without a display: a tiny offscreen window for
// the GL context, the renderer and its scene view, and an engine with the game's content
// installed for a screen of the size being measured. Set any device overrides on `dev` before
// start_offscreen(), since the content may read them as it installs.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/ContentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/store/Store.h"
#include "render/GlRenderer.h"
#include "render/SceneView.h"
#include "render/Window.h"

namespace tl {

struct OffscreenGame {
  Engine e;
  std::unique_ptr<Store> store = Store::in_memory();
  Device dev;
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<SceneView> view;
  std::string error;

  // False, with `error` set, when this machine gives no GL context.
  bool start_offscreen(int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowOptions o;
    o.offscreen = true;
    o.width = 64;
    o.height = 64;
    window = Window::open(o, &error);
    if (window) renderer = GlRenderer::create(&error);
    if (!renderer) return false;
    view = std::make_unique<SceneView>(renderer.get());
    e.screen.width = e.screen.native_width = width;
    e.screen.height = e.screen.native_height = height;
    ContentRegistry::install_headless(e, *store, dev);
    return true;
  }
};

}  // namespace tl
