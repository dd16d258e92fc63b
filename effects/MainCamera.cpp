/*
 * Searches the tagged objects first and all cameras second, giving nullptr when no camera is
 * active and enabled.
 */
#include "effects/MainCamera.h"

tl::Camera* find_main_camera(tl::Engine& engine) {
  for (tl::Object* o : engine.find_all_with_tag("MainCamera"))
    if (auto* cam = o->get<tl::Camera>(); cam && cam->is_active_and_enabled()) return cam;
  for (tl::Camera* cam : engine.find_all<tl::Camera>())
    if (cam->is_active_and_enabled()) return cam;
  return nullptr;
}
