#pragma once
// `timberline gallery FILE.png`: every animal (side and front, near and far detail) and
// every rifle on one sheet, drawn offscreen, so the whole cast can be judged at a glance.
#include <string>

namespace tl {

struct GallerySheet {
  int width = 0, height = 0;
  int cells = 0;       // pictures on the sheet
  int empty_cells = 0; // pictures in which nothing but the background shows
};

// Draws the sheet and writes it as PNG; false with a reason when there is no offscreen GL
// or the file cannot be written.
bool render_gallery(const std::string& path, GallerySheet* sheet, std::string* error);

}  // namespace tl
