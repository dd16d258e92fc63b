// `timberline gallery FILE.png`: the command around the gallery sheet.
#include <cstdio>

#include "app/Frontends.h"
#include "render/Gallery.h"

namespace tl {

int run_gallery(const Options& o) {
  if (o.args.size() != 1) {
    std::fprintf(stderr, "timberline: gallery takes one PNG file name\n");
    return 2;
  }
  std::string err;
  GallerySheet sheet;
  if (!render_gallery(o.args[0], &sheet, &err)) {
    std::fprintf(stderr, "timberline: %s\n", err.c_str());
    return 1;
  }
  std::printf("timberline: %d pictures on a %dx%d sheet in %s\n", sheet.cells, sheet.width, sheet.height, o.args[0].c_str());
  // The picture count has already been printed by now. A sheet with even one empty cell still
  // exits with 1, the same code as a failed render, so a script calling this notices the gap.
  return sheet.empty_cells == 0 ? 0 : 1;
}

}  // namespace tl
