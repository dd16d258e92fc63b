#pragma once
// Draws the interface's planned quads (render/UiDraw.h) with GL: one program per kind of
// shading, blending only where a quad lets something through.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/Gl.h"
#include "render/UiDraw.h"

namespace tl {

class UiPainter {
 public:
  UiPainter() = default;
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  // Needs a current GL context.
  bool init(std::string* error);
  // Draws into the bound framebuffer, `width` x `height` pixels; `texture_of` gives the GL
  // texture of a quad's texture id (Texture) or glyph page (Glyph). Returns the draw calls.
  int draw(const std::vector<UiQuadOut>& quads, int width, int height, const std::function<GLuint(UiShade, uint32_t)>& texture_of);
  // Writes the nearest depth, and no colour, where `quads` would draw (the same pixels, as the
  // vertex shader is invariant), inside the bound framebuffer's current scissor. Returns the
  // draw calls.
  int mark_depth(const std::vector<UiQuadOut>& quads, int width, int height);

 private:
  struct Vertex {
    float pos[2];
    float uv[2];
    uint8_t color[4];
    float local[2];
    float params[4];
  };
  struct Program {
    GLuint id = 0;
    GLint screen = -1, tex = -1;
  };
  void upload(const std::vector<UiQuadOut>& quads);
  Program programs_[3][2];  // by shade, radial
  GLuint vao_ = 0, vbo_ = 0;
  std::vector<Vertex> verts_;
};

}  // namespace tl
