#pragma once
// The interface's pictures, drawn in code: crosshair, blood, stars, coins, locks, faces,
// flags, rifles, mode icons and the menu backdrops. Icons are light with a darker
// figure, so the image colour the game gives them still shows.
#include <string>
#include <string_view>
#include <vector>

#include "render/ProceduralTextures.h"

namespace tl {

// False for a name that is not one of these.
bool make_ui_sprite(std::string_view name, Image8& out);
const std::vector<std::string>& ui_sprite_names();

}  // namespace tl
