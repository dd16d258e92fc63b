/*
 * Expands planned quads into triangles and draws them with GL in as few calls as their order
 * allows. init builds the programs and two vertex array and buffer pairs, one for draw and one for
 * the marks, and has to succeed before anything is drawn. Both paths fill the shared verts_
 * through upload; set_marks keeps its vertices on the GL side, so mark_depth can replay them for
 * several cameras.
 */
#include "render/UiPaint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "render/Shaders.h"

namespace tl {

namespace {
// Non-finite input becomes 0 first, because clamp lets NaN through and lround has no defined
// result for it. 0.5 gives 127.5, which rounds to 128.
uint8_t u8(float f) { return static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Needs the GL context current. Names still at 0 are skipped, so a painter whose init stopped
// halfway can be destroyed too.
UiPainter::~UiPainter() {
  for (auto& by_shade : programs_)
    for (Program& p : by_shade)
      if (p.id) gl::DeleteProgram(p.id);
  for (GLuint* vao : {&vao_, &mark_vao_})
    if (*vao) gl::DeleteVertexArrays(1, vao);
  for (GLuint* vbo : {&vbo_, &mark_vbo_})
    if (*vbo) gl::DeleteBuffers(1, vbo);
}

bool UiPainter::init(std::string* error) {
  for (int shade = 0; shade < 3; ++shade)
    for (int radial = 0; radial < 2; ++radial) {
      std::string err;
      // One shader source yields six programs through these two macros. The loop index is also the
      // index into programs_, so it has to match the numeric values of UiShade.
      std::string defs = "#define SHADE " + std::to_string(shade) + "\n#define RADIAL " + std::to_string(radial) + "\n";
      GLuint id = gl::build_program(shaders::ui_vert, shaders::ui_frag, &err, defs);
      if (!id) {
        if (error) *error = "timberline: ui " + err;
        return false;
      }
      programs_[shade][radial] = {id, gl::GetUniformLocation(id, "u_screen"), gl::GetUniformLocation(id, "u_tex")};
    }
  for (auto [vao, vbo] : {std::pair{&vao_, &vbo_}, std::pair{&mark_vao_, &mark_vbo_}}) {
    gl::GenVertexArrays(1, vao);
    gl::GenBuffers(1, vbo);
    // Both binds come before the attributes, since GL records in the bound vertex array which
    // buffer each attribute reads.
    gl::BindVertexArray(*vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, *vbo);
    gl::attribute(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, pos));
    gl::attribute(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, uv));
    // Normalised: bytes 0 to 255 reach the shader as 0 to 1.
    gl::attribute(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), offsetof(Vertex, color));
    gl::attribute(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, local));
    gl::attribute(4, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), offsetof(Vertex, params));
  }
  gl::BindVertexArray(0);
  return true;
}

void UiPainter::upload(const std::vector<UiQuadOut>& quads, GLuint vao, GLuint vbo) {
  verts_.clear();
  // Two triangles that share the diagonal from corner 0 to corner 2.
  static const int order[6] = {0, 1, 2, 0, 2, 3};
  for (const UiQuadOut& q : quads) {
    uint8_t c8[4] = {u8(q.color.r), u8(q.color.g), u8(q.color.b), u8(q.color.a)};
    for (int k : order) {
      Vertex v{};
      v.pos[0] = q.corners[k].x;
      v.pos[1] = q.corners[k].y;
      v.uv[0] = q.uv[k][0];
      v.uv[1] = q.uv[k][1];
      std::memcpy(v.color, c8, 4);
      v.local[0] = q.local[k][0];
      v.local[1] = q.local[k][1];
      std::memcpy(v.params, q.params, sizeof v.params);
      verts_.push_back(v);
    }
  }
  gl::BindVertexArray(vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts_.size() * sizeof(Vertex)), verts_.data(), GL_STREAM_DRAW);
}

void UiPainter::set_marks(const std::vector<UiQuadOut>& quads) {
  // Zeroed first, so an empty list leaves mark_depth with nothing to draw instead of last frame's
  // marks.
  mark_vertices_ = 0;
  if (quads.empty() || !mark_vao_) return;
  upload(quads, mark_vao_, mark_vbo_);
  gl::BindVertexArray(0);
  // Counted right after the upload, because the next draw refills verts_.
  mark_vertices_ = static_cast<GLsizei>(verts_.size());
}

int UiPainter::mark_depth(int width, int height) {
  if (mark_vertices_ == 0) return 0;
  gl::BindVertexArray(mark_vao_);
  const Program& p = programs_[static_cast<int>(UiShade::Plain)][0];
  gl::UseProgram(p.id);
  gl::Uniform2f(p.screen, static_cast<float>(width), static_cast<float>(height));
  gl::Viewport(0, 0, width, height);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  // GL writes no depth while the depth test is off, so it is turned on and GL_ALWAYS lets every
  // fragment pass.
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_ALWAYS);
  gl::DepthMask(GL_TRUE);
  gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl::DrawArrays(GL_TRIANGLES, 0, mark_vertices_);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthFunc(GL_LESS);
  gl::Disable(GL_DEPTH_TEST);
  gl::BindVertexArray(0);
  return 1;
}

int UiPainter::draw(const std::vector<UiQuadOut>& quads, int width, int height, const std::function<GLuint(UiShade, uint32_t)>& texture_of) {
  if (quads.empty() || !vao_) return 0;
  struct Batch {
    const UiQuadOut* first;
    GLuint texture;
    GLint start, count;
  };
  std::vector<Batch> batches;
  // Clip rects are compared only when both quads are clipped; otherwise their contents don't
  // matter.
  auto same_state = [](const UiQuadOut& a, const UiQuadOut& b, GLuint ta, GLuint tb) {
    if (a.shade != b.shade || a.radial != b.radial || a.blend != b.blend || a.clipped != b.clipped || ta != tb) return false;
    return !a.clipped || std::memcmp(a.clip, b.clip, sizeof a.clip) == 0;
  };
  for (const UiQuadOut& q : quads) {
    GLuint tex = q.shade == UiShade::Plain ? 0 : texture_of(q.shade, q.texture);
    // Only neighbours are merged, as reordering would change what lies on top. Two like quads and
    // a different third give the ranges 0 to 12 and 12 to 18.
    if (batches.empty() || !same_state(*batches.back().first, q, batches.back().texture, tex))
      batches.push_back({&q, tex, static_cast<GLint>(batches.empty() ? 0 : batches.back().start + batches.back().count), 0});
    batches.back().count += 6;
  }
  // Leaves vao_ bound, which the draw calls below rely on.
  upload(quads, vao_, vbo_);

  gl::Viewport(0, 0, width, height);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  // Alpha has its own factors so that coverage builds up in the target: 0.5 over 0.5 gives 0.5 +
  // 0.5 * 0.5 = 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::ActiveTexture(GL_TEXTURE0);
  const Program* bound = nullptr;
  // -1 stands for an unknown state, so the first batch sets blending and scissor whatever the
  // caller left behind.
  int blending = -1, clipping = -1, calls = 0;
  for (const Batch& b : batches) {
    const UiQuadOut& q = *b.first;
    const Program* p = &programs_[static_cast<int>(q.shade)][q.radial ? 1 : 0];
    if (p != bound) {
      gl::UseProgram(p->id);
      gl::Uniform2f(p->screen, static_cast<float>(width), static_cast<float>(height));
      if (p->tex >= 0) gl::Uniform1i(p->tex, 0);
      bound = p;
    }
    if (int on = q.blend ? 1 : 0; on != blending) {
      if (on) gl::Enable(GL_BLEND);
      else gl::Disable(GL_BLEND);
      blending = on;
    }
    if (q.clipped) {
      // Clip rects are y-down pixels; GL's scissor counts from the bottom.
      gl::Enable(GL_SCISSOR_TEST);
      // In a frame 720 high, the clip 10, 20, 110, 70 becomes x 10, y 650, width 100 and height
      // 50.
      gl::Scissor(q.clip[0], height - q.clip[3], q.clip[2] - q.clip[0], q.clip[3] - q.clip[1]);
      clipping = 1;
    } else if (clipping != 0) {
      gl::Disable(GL_SCISSOR_TEST);
      clipping = 0;
    }
    if (q.shade != UiShade::Plain) gl::BindTexture(GL_TEXTURE_2D, b.texture);
    gl::DrawArrays(GL_TRIANGLES, b.start, b.count);
    ++calls;
  }
  gl::Disable(GL_SCISSOR_TEST);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
  return calls;
}

}  // namespace tl
