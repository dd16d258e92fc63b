#pragma once
// Interface pictures the game draws at run time (the level tiles' animals): content puts
// them here by name and the window turns a name into a texture the first time an image
// asks for it, as it does for its own built-in pictures.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tl {

struct UiPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // row 0 at the top, straight alpha
};

// Adds or replaces the picture under `name`.
void set_ui_picture(const std::string& name, std::shared_ptr<const UiPicture> picture);
// Null for a name nobody set.
std::shared_ptr<const UiPicture> find_ui_picture(const std::string& name);

}  // namespace tl
