#pragma once
// The camera the effects mean by "the main camera": the enabled one on an active object
// tagged "MainCamera", else the first enabled camera of the scene.
#include "platform/core/Engine.h"

tl::Camera* find_main_camera(tl::Engine& engine);
