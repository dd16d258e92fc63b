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
  // The quads mark_depth marks, uploaded once a frame: a buffer the GL is still reading
  // would make it wait for the cameras drawn so far.
  void set_marks(const std::vector<UiQuadOut>& quads);
  // Writes the nearest depth, and no colour, where the marks would draw (the same pixels, as
  // the vertex shader is invariant), inside the bound framebuffer's current scissor. Returns
  // the draw calls.
  int mark_depth(int width, int height);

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
  // Six vertices a quad, in order, into `vbo` (left bound with `vao`).
  void upload(const std::vector<UiQuadOut>& quads, GLuint vao, GLuint vbo);
  Program programs_[3][2];  // by shade, radial
  GLuint vao_ = 0, vbo_ = 0;
  GLuint mark_vao_ = 0, mark_vbo_ = 0;
  GLsizei mark_vertices_ = 0;
  std::vector<Vertex> verts_;
};

}  // namespace tl
