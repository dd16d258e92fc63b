#pragma once
// The player's shooting controls for scripts and bots: what a finger on the touch controls
// would do, addressed to the live player rig of the active scene. Each returns false, with
// the reason in `why` when given, when the scene has no rig to take the request.
#include <string>

#include "platform/core/Engine.h"

namespace tl::shooting_controls {

// The fire button.
bool fire(Engine& e, std::string* why = nullptr);
// Turns the player's view at once so the crosshair rests on a world point.
bool aim_at(Engine& e, Vec3 world_point, std::string* why = nullptr);
// The zoom button: scope up or down.
bool zoom(Engine& e, std::string* why = nullptr);
// The zoom-toggle button: next zoom step, leaving the scope after the last.
bool zoom_toggle(Engine& e, std::string* why = nullptr);
bool reload(Engine& e, std::string* why = nullptr);
// Moves the zoom slider to a step (0 = no magnification), as a drag would.
bool set_zoom_step(Engine& e, int step, std::string* why = nullptr);
bool hold_breath(Engine& e, bool hold, std::string* why = nullptr);

}  // namespace tl::shooting_controls
