#pragma once
// Built-in textures, made in code: the scope overlay, a soft dot, white, and tiling
// noise, water, snow and grass.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

struct Image8 {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // row 0 at the top
  bool tiles = false;         // repeats and wants mipmaps (world textures)
};

// False for a name that is not built in.
bool make_procedural_texture(std::string_view name, Image8& out);
const std::vector<std::string>& procedural_texture_names();

}  // namespace tl
