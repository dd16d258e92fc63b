#include "render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "render/Shaders.h"
#include "render/SkinnedPass.h"
#include "render/SkyClouds.h"
#include "render/SkyRegion.h"
#include "render/UiPaint.h"

namespace tl {

namespace {

// Meshes with more triangles than this are split into pieces of about this many.
constexpr size_t kChunkTriangles = 512;

struct MeshVertex {
  float pos[3];
  uint8_t color[4];
  float uv[2];
};
static_assert(sizeof(MeshVertex) == 24);

// A mesh corner as the mesh program reads it: every face has its own three, carrying the
// face's normal, so the light can be worked out per corner and still be flat.
struct LitVertex {
  float pos[3];
  uint8_t color[4];
  float uv[2];
  float normal[3];
};
static_assert(sizeof(LitVertex) == 36);

// Faces whose longest edge (in the world) stays under this take their fog at the corners:
// the distance is then off by well under a metre against the per-pixel one.
constexpr float kCornerFogEdge = 8;

uint8_t u8(float f) { return static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * 255.0f)); }

// Reorders the triangles by cells of a grid over the mesh's widest two axes, so each cell's
// triangles are one index range, and returns the new indices with the ranges in `out`.
template <class Chunk>
std::vector<uint32_t> split_into_chunks(const std::vector<Vec3>& pos, const std::vector<uint32_t>& idx, std::vector<Chunk>& out) {
  Vec3 lo = pos[idx[0]], hi = lo;
  for (uint32_t i : idx) {
    lo = {std::min(lo.x, pos[i].x), std::min(lo.y, pos[i].y), std::min(lo.z, pos[i].z)};
    hi = {std::max(hi.x, pos[i].x), std::max(hi.y, pos[i].y), std::max(hi.z, pos[i].z)};
  }
  Vec3 size = hi - lo;
  // The two widest axes span the grid.
  int a = 0, b = 2;
  if (size.y > std::min(size.x, size.z)) (size.x < size.z ? a : b) = 1;
  const size_t tris = idx.size() / 3;
  const int cells = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(tris) / kChunkTriangles))));
  auto cell_of = [&](size_t t) {
    Vec3 c = (pos[idx[3 * t]] + pos[idx[3 * t + 1]] + pos[idx[3 * t + 2]]) * (1.0f / 3.0f);
    auto along = [&](int axis) {
      float span = size[axis];
      float f = span > 0 ? ((axis == 0 ? c.x : axis == 1 ? c.y : c.z) - (axis == 0 ? lo.x : axis == 1 ? lo.y : lo.z)) / span : 0;
      return std::clamp(static_cast<int>(f * static_cast<float>(cells)), 0, cells - 1);
    };
    return along(a) * cells + along(b);
  };
  std::vector<std::vector<uint32_t>> by_cell(static_cast<size_t>(cells * cells));
  for (size_t t = 0; t < tris; ++t) {
    auto& list = by_cell[static_cast<size_t>(cell_of(t))];
    list.insert(list.end(), {idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]});
  }
  std::vector<uint32_t> sorted;
  sorted.reserve(idx.size());
  for (const auto& list : by_cell) {
    if (list.empty()) continue;
    Chunk c;
    c.first = static_cast<GLsizei>(sorted.size());
    c.count = static_cast<GLsizei>(list.size());
    Vec3 clo = pos[list[0]], chi = clo;
    for (uint32_t i : list) {
      clo = {std::min(clo.x, pos[i].x), std::min(clo.y, pos[i].y), std::min(clo.z, pos[i].z)};
      chi = {std::max(chi.x, pos[i].x), std::max(chi.y, pos[i].y), std::max(chi.z, pos[i].z)};
    }
    c.bounds = {(clo + chi) * 0.5f, (chi - clo) * 0.5f};
    out.push_back(c);
    sorted.insert(sorted.end(), list.begin(), list.end());
  }
  return sorted;
}

bool finite(const Mat4& m) {
  for (float f : m.m)
    if (!std::isfinite(f)) return false;
  return true;
}

}  // namespace

// ---- Camera maths

Mat4 view_matrix(Vec3 pos, Quat rot) {
  Quat inv = rot.normalized().inverse();
  return Mat4::trs(inv * (-pos), inv, Vec3::one());
}

Mat4 projection_matrix(float fov, float aspect, float n, float f) {
  Mat4 m;
  for (float& x : m.m) x = 0;
  if (!std::isfinite(fov)) fov = 60;
  float t = 1.0f / std::tan(std::clamp(fov, 1.0f, 179.0f) * kDeg2Rad * 0.5f);
  m.at(0, 0) = t / aspect;
  m.at(1, 1) = t;
  m.at(2, 2) = (f + n) / (f - n);
  m.at(2, 3) = -2.0f * f * n / (f - n);
  m.at(3, 2) = 1;
  return m;
}

Mat4 inverse(const Mat4& a) {
  const float* m = a.m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  Mat4 r;
  if (std::fabs(det) < 1e-30f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

Frustum Frustum::of(const Mat4& vp) {
  Frustum fr;
  Plane* out = fr.planes;
  auto row = [&](int r) { return Plane{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)}; };
  Plane r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Plane p, Plane q, float s) { return Plane{p.a + q.a * s, p.b + q.b * s, p.c + q.c * s, p.d + q.d * s}; };
  out[0] = add(r3, r0, 1);
  out[1] = add(r3, r0, -1);
  out[2] = add(r3, r1, 1);
  out[3] = add(r3, r1, -1);
  out[4] = add(r3, r2, 1);
  out[5] = add(r3, r2, -1);
  for (int i = 0; i < 6; ++i) {
    float l = std::sqrt(out[i].a * out[i].a + out[i].b * out[i].b + out[i].c * out[i].c);
    if (l > 0) out[i] = {out[i].a / l, out[i].b / l, out[i].c / l, out[i].d / l};
  }
  return fr;
}

// ---- GPU objects

struct GlRenderer::GpuMesh {
  std::weak_ptr<const MeshData> source;
  uint64_t version = 0;
  // When it was uploaded: the draw order's tie-break. Addresses would do as well for
  // grouping, but they differ from run to run, and so would the picture where equal depths meet.
  uint64_t serial = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;              // vertices, three per face
  float longest_edge = 0;         // in the mesh's own space
  bool valid = false;
  // A big mesh (the ground, a whole forest) is stored as pieces of nearby triangles, each
  // culled on its own: the software rasteriser shades every vertex it is given, and most
  // of the ground is behind the camera or outside its view.
  struct Chunk {
    GLsizei first = 0, count = 0;  // in vertices
    Bounds bounds;                 // in the mesh's own space
  };
  std::vector<Chunk> chunks;
  ~GpuMesh() {
    if (vao) gl::DeleteVertexArrays(1, &vao);
    if (vbo) gl::DeleteBuffers(1, &vbo);
    if (ibo) gl::DeleteBuffers(1, &ibo);
  }
};

struct GlRenderer::Target {
  GLuint fbo = 0, color = 0, mask = 0, depth = 0;
  GLuint paint = 0;        // the colour alone: full-screen passes write here while they read the mask
  bool mask_on = false;    // whether drawing into fbo writes the mask too
  int w = 0, h = 0;
  ~Target() {
    if (fbo) gl::DeleteFramebuffers(1, &fbo);
    if (paint && paint != fbo) gl::DeleteFramebuffers(1, &paint);
    if (color) gl::DeleteTextures(1, &color);
    if (mask) gl::DeleteTextures(1, &mask);
    if (depth) gl::DeleteRenderbuffers(1, &depth);
  }
};

struct GlRenderer::PostProgram {
  GLuint id = 0;
  GLint scene, mask, texel, frag, frag_origin, src_scale, region, outline_color, outline_width, blur, blur_center, tint;
};

struct GlRenderer::MeshProgram {
  GLuint id = 0;
  GLint model, normal_model, viewproj, uv, tex, color, to_light, light_color, ambient, unlit, mask, cam, fog, fog_color;
  uint64_t camera = 0;  // the camera whose uniforms it holds
};

struct GlRenderer::Programs {
  MeshProgram mesh[4][2][2][2][2];  // by fog mode, textured, mask, fog per pixel, instanced
  struct Sprite {
    GLuint id = 0;
    GLint viewproj, tex, cam, fog, fog_color;
  } sprite[4][2];  // by fog mode, mask
  struct Sky {
    GLuint id = 0;
    GLint inv_viewproj, eye, top, horizon, ground, rot, exposure, clouds, noise, reach;
  } sky;
  std::map<int, PostProgram> post;  // by effect bits
  ~Programs() {
    for (auto& by_fog : mesh)
      for (auto& by_tex : by_fog)
        for (auto& by_mask : by_tex)
          for (auto& by_pixel : by_mask)
            for (auto& m : by_pixel)
              if (m.id) gl::DeleteProgram(m.id);
    for (auto& by_fog : sprite)
      for (auto& m : by_fog)
        if (m.id) gl::DeleteProgram(m.id);
    for (auto& [bits, p] : post)
      if (p.id) gl::DeleteProgram(p.id);
    if (sky.id) gl::DeleteProgram(sky.id);
  }
};

struct GlRenderer::DrawItem {
  const MeshInstance* inst;
  const GpuMesh* gpu;
  float dist;
  GLsizei first = 0, count = 0;  // the vertex range drawn
  bool pixel_fog = false;        // faces too big for fog at the corners
};

GlRenderer::GlRenderer() = default;

namespace {

GLuint make_texture(int w, int h, GLint internal, GLenum format, const void* pixels, bool repeat, bool mips) {
  GLuint t = 0;
  gl::GenTextures(1, &t);
  gl::BindTexture(GL_TEXTURE_2D, t);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  if (mips) gl::GenerateMipmap(GL_TEXTURE_2D);
  return t;
}

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::create(std::string* error) {
  if (!gl::loaded()) {
    if (error) *error = "timberline: the renderer needs an OpenGL context";
    return nullptr;
  }
  std::unique_ptr<GlRenderer> r(new GlRenderer);
  if (!r->init(error)) return nullptr;
  return r;
}

GlRenderer::~GlRenderer() {
  meshes_.clear();
  for (auto& t : textures_)
    if (t.gl) gl::DeleteTextures(1, &t.gl);
  for (GLuint t : glyph_pages_) gl::DeleteTextures(1, &t);
  if (sky_clouds_) gl::DeleteTextures(1, &sky_clouds_);
  if (instance_vbo_) gl::DeleteBuffers(1, &instance_vbo_);
  if (sky_vbo_) gl::DeleteBuffers(1, &sky_vbo_);
  if (sky_vao_) gl::DeleteVertexArrays(1, &sky_vao_);
  for (GLuint v : {empty_vao_, dyn_vao_})
    if (v) gl::DeleteVertexArrays(1, &v);
  for (GLuint b : {dyn_vbo_})
    if (b) gl::DeleteBuffers(1, &b);
}

bool GlRenderer::init(std::string* error) {
  prog_ = std::make_unique<Programs>();
  std::string vs_mesh = std::string(shaders::fog) + shaders::mesh_vert;
  std::string fs_mesh = std::string(shaders::fog) + shaders::mesh_frag;
  std::string fs_sprite = std::string(shaders::fog) + shaders::sprite_frag;
  std::string err;
  auto build = [&](const char* vs, const char* fs, const char* what) {
    GLuint p = gl::build_program(vs, fs, &err);
    if (!p && error) *error = std::string("timberline: ") + what + " " + err;
    return p;
  };
  auto& P = *prog_;
  auto loc = [](GLuint p, const char* n) { return gl::GetUniformLocation(p, n); };
  for (int fog = 0; fog < 4; ++fog) {
    std::string def = "#define FOG_MODE " + std::to_string(fog) + "\n";
    for (int textured = 0; textured < 2; ++textured)
      for (int mask = 0; mask < 2; ++mask)
        for (int pixel = 0; pixel < 2; ++pixel)
          for (int instanced = 0; instanced < 2; ++instanced) {
          // Without fog there is nothing to do per pixel; textures multiply before the fog does.
          bool wanted = fog == 0 ? !pixel : (!textured || pixel);
          if (!wanted) continue;
          GLuint m = gl::build_program(vs_mesh.c_str(), fs_mesh.c_str(), &err,
                                       def + "#define TEXTURED " + std::to_string(textured) + "\n#define MASK " + std::to_string(mask) +
                                           "\n#define FOG_PER_PIXEL " + std::to_string(pixel) + "\n#define INSTANCED " +
                                           std::to_string(instanced) + "\n");
          if (!m) {
            if (error) *error = "timberline: mesh " + err;
            return false;
          }
          P.mesh[fog][textured][mask][pixel][instanced] = MeshProgram{m, loc(m, "u_model"), loc(m, "u_normal_model"), loc(m, "u_viewproj"), loc(m, "u_uv"),
                                                loc(m, "u_tex"), loc(m, "u_color"), loc(m, "u_to_light"), loc(m, "u_light_color"),
                                                loc(m, "u_ambient"), loc(m, "u_unlit"), loc(m, "u_mask"), loc(m, "u_cam"),
                                                loc(m, "u_fog"), loc(m, "u_fog_color"), 0};
        }
    for (int mask = 0; mask < 2; ++mask) {
      GLuint s = gl::build_program(shaders::sprite_vert, fs_sprite.c_str(), &err, def + "#define MASK " + std::to_string(mask) + "\n");
      if (!s) {
        if (error) *error = "timberline: sprite " + err;
        return false;
      }
      P.sprite[fog][mask] = {s, loc(s, "u_viewproj"), loc(s, "u_tex"), loc(s, "u_cam"), loc(s, "u_fog"), loc(s, "u_fog_color")};
    }
  }
  if (!(P.sky.id = build(shaders::sky_vert, shaders::sky_frag, "sky"))) return false;
  sky_clouds_bake_ = std::async(std::launch::async, &GlRenderer::bake_sky_clouds);
  ui_painter_ = std::make_unique<UiPainter>();
  if (!ui_painter_->init(error)) return false;
  skinned_ = std::make_unique<SkinnedPass>();
  if (!skinned_->init(error)) return false;
  if (!post_program(0)) {
    if (error) *error = "timberline: the post-effect shader does not build";
    return false;
  }
  GLuint k = P.sky.id;
  P.sky = {k, loc(k, "u_inv_viewproj"), loc(k, "u_eye"), loc(k, "u_top"), loc(k, "u_horizon"), loc(k, "u_ground"),
           loc(k, "u_rot"), loc(k, "u_exposure"), loc(k, "u_clouds"), loc(k, "u_noise"), loc(k, "u_reach")};

  gl::GenVertexArrays(1, &empty_vao_);

  gl::GenVertexArrays(1, &dyn_vao_);
  gl::GenBuffers(1, &dyn_vbo_);
  gl::BindVertexArray(dyn_vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, dyn_vbo_);
  gl::attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetof(MeshVertex, pos));
  gl::attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex), offsetof(MeshVertex, color));
  gl::attribute(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), offsetof(MeshVertex, uv));


  white_ = texture("white");
  dot_ = texture("circle");
  noise_ = texture("noise");
  if (!white_ || !dot_ || !noise_) {
    if (error) *error = "timberline: cannot create the built-in textures";
    return false;
  }
  if (!text_.ok()) std::fprintf(stderr, "timberline: %s; text will not be drawn\n", text_.error().c_str());
  if (GLenum e = gl::GetError(); e != GL_NO_ERROR) {
    if (error) *error = "timberline: OpenGL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

const GlRenderer::PostProgram* GlRenderer::post_program(int bits) {
  auto it = prog_->post.find(bits);
  if (it != prog_->post.end()) return it->second.id ? &it->second : nullptr;
  std::string def;
  int bit = 0;
  for (const char* name : {"THERMAL", "OUTLINE", "BLUR", "TINT", "BLEND_BLUR", "SHARP", "COLD"})
    def += std::string("#define ") + name + " " + std::to_string((bits >> bit++) & 1) + "\n";
  std::string err;
  GLuint q = gl::build_program(shaders::post_vert, shaders::post_frag, &err, def);
  PostProgram& p = prog_->post[bits];
  if (!q) {
    std::fprintf(stderr, "timberline: post effect %d unavailable: %s\n", bits, err.c_str());
    return nullptr;
  }
  auto loc = [q](const char* n) { return gl::GetUniformLocation(q, n); };
  p = {q, loc("u_scene"), loc("u_mask"), loc("u_texel"), loc("u_frag"), loc("u_frag_origin"), loc("u_src_scale"), loc("u_region"),
       loc("u_outline_color"), loc("u_outline_width"), loc("u_blur"), loc("u_blur_center"), loc("u_tint")};
  return &p;
}

// ---- Textures

TextureId GlRenderer::texture(std::string_view name) {
  if (auto it = texture_names_.find(name); it != texture_names_.end()) return it->second;
  Image8 img;
  if (!make_procedural_texture(name, img)) {
    if (!name.empty() && !unknown_logged_.count(name)) {
      unknown_logged_.emplace(std::string(name), true);
      std::fprintf(stderr, "timberline: no texture named \"%.*s\"; drawing it plain\n", static_cast<int>(name.size()), name.data());
    }
    return 0;
  }
  return create_texture(std::string(name), img);
}

TextureId GlRenderer::create_texture(const std::string& name, const Image8& img) {
  if (img.width <= 0 || img.height <= 0 || img.rgba.size() < static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4) {
    std::fprintf(stderr, "timberline: texture \"%s\" has no usable pixels\n", name.c_str());
    return 0;
  }
  GLuint t = make_texture(img.width, img.height, GL_RGBA8, GL_RGBA, img.rgba.data(), img.tiles, img.tiles);
  if (auto it = texture_names_.find(name); it != texture_names_.end()) {
    TexEntry& e = textures_[it->second - 1];
    gl::DeleteTextures(1, &e.gl);
    e = {name, t, img.width, img.height};
    ui_textures_.note(it->second, img);
    return it->second;
  }
  textures_.push_back({name, t, img.width, img.height});
  auto id = static_cast<TextureId>(textures_.size());
  texture_names_.emplace(name, id);
  ui_textures_.note(id, img);
  return id;
}

bool GlRenderer::texture_size(TextureId id, int& w, int& h) const {
  if (id == 0 || id > textures_.size()) return false;
  w = textures_[id - 1].w;
  h = textures_[id - 1].h;
  return true;
}

GLuint GlRenderer::gl_texture(TextureId id) const {
  if (id == 0 || id > textures_.size()) return textures_[white_ - 1].gl;
  return textures_[id - 1].gl;
}

bool GlRenderer::is_textured(TextureId id) const { return id != 0 && id <= textures_.size() && id != white_; }

GLuint GlRenderer::glyph_texture(int page) {
  const auto& pages = text_.pages();
  while (glyph_pages_.size() < pages.size()) {
    glyph_pages_.push_back(make_texture(GlyphPage::kSize, GlyphPage::kSize, GL_R8, GL_RED, nullptr, false, false));
    // Glyphs land on whole pixels at their own size, one texel to a pixel: filtering would
    // only average a texel with itself.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glyph_revisions_.push_back(~0ull);
  }
  auto p = static_cast<size_t>(page);
  if (glyph_revisions_[p] != pages[p].revision) {
    gl::BindTexture(GL_TEXTURE_2D, glyph_pages_[p]);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphPage::kSize, GlyphPage::kSize, GL_RED, GL_UNSIGNED_BYTE, pages[p].pixels.data());
    glyph_revisions_[p] = pages[p].revision;
    text_.mark_uploaded(page);
  }
  return glyph_pages_[p];
}

// ---- Meshes

const GlRenderer::GpuMesh* GlRenderer::mesh_for(const std::shared_ptr<const MeshData>& mesh) {
  bool current = false;
  GpuMesh& g = meshes_.entry(mesh, current);
  if (current) return g.valid ? &g : nullptr;
  g.serial = ++mesh_serial_;
  const MeshData& d = *mesh;
  size_t n = d.positions.size();
  if (n == 0) return nullptr;
  std::vector<uint32_t> indices = d.indices;
  if (indices.empty())
    for (size_t i = 0; i + 2 < n; i += 3) indices.insert(indices.end(), {uint32_t(i), uint32_t(i + 1), uint32_t(i + 2)});
  indices.resize(indices.size() / 3 * 3);
  for (uint32_t i : indices)
    if (i >= n) {
      std::fprintf(stderr, "timberline: a mesh indexes vertex %u of %zu; not drawn\n", i, n);
      return nullptr;
    }
  g.chunks.clear();
  if (indices.size() / 3 > kChunkTriangles) indices = split_into_chunks(d.positions, indices, g.chunks);
  // Every face gets its own corners with its own normal, in drawing order, so the chunks'
  // index ranges are now vertex ranges.
  std::vector<LitVertex> verts(indices.size());
  bool has_color = d.colors.size() == n, has_uv = d.uvs.size() == n;
  float longest = 0;
  for (size_t t = 0; t + 2 < indices.size(); t += 3) {
    const Vec3 &p0 = d.positions[indices[t]], &p1 = d.positions[indices[t + 1]], &p2 = d.positions[indices[t + 2]];
    Vec3 nrm = cross(p1 - p0, p2 - p0);
    float len = nrm.length();
    nrm = len > 0 && std::isfinite(len) ? nrm * (1.0f / len) : Vec3{};
    longest = std::max({longest, distance(p0, p1), distance(p1, p2), distance(p2, p0)});
    for (size_t k = 0; k < 3; ++k) {
      uint32_t i = indices[t + k];
      LitVertex& v = verts[t + k];
      v.pos[0] = d.positions[i].x;
      v.pos[1] = d.positions[i].y;
      v.pos[2] = d.positions[i].z;
      Color c = has_color ? d.colors[i] : Color::white();
      v.color[0] = u8(c.r);
      v.color[1] = u8(c.g);
      v.color[2] = u8(c.b);
      v.color[3] = u8(c.a);
      v.uv[0] = has_uv ? d.uvs[i].x : 0;
      v.uv[1] = has_uv ? d.uvs[i].y : 0;
      v.normal[0] = nrm.x;
      v.normal[1] = nrm.y;
      v.normal[2] = nrm.z;
    }
  }
  if (!g.vao) {
    gl::GenVertexArrays(1, &g.vao);
    gl::GenBuffers(1, &g.vbo);
  }
  gl::BindVertexArray(g.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(LitVertex)), verts.data(), GL_STATIC_DRAW);
  gl::attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), offsetof(LitVertex, pos));
  gl::attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LitVertex), offsetof(LitVertex, color));
  gl::attribute(2, 2, GL_FLOAT, GL_FALSE, sizeof(LitVertex), offsetof(LitVertex, uv));
  gl::attribute(3, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), offsetof(LitVertex, normal));
  gl::BindVertexArray(0);
  g.count = static_cast<GLsizei>(verts.size());
  g.longest_edge = longest;
  g.valid = g.count > 0;
  ++stats_.mesh_uploads;
  return g.valid ? &g : nullptr;
}

void GlRenderer::sweep_meshes() { meshes_.sweep(); }

// ---- Targets

namespace {
// A camera's viewport in whole pixels of the frame, y up.
PixelRect viewport_pixels(const CameraView& c, int width, int height) {
  auto px = [](float f, int size) { return static_cast<int>(std::lround(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * static_cast<float>(size))); };
  return {px(c.viewport_x, width), px(c.viewport_y, height), px(c.viewport_x + c.viewport_w, width), px(c.viewport_y + c.viewport_h, height)};
}
}  // namespace

// Rows between the half- and quarter-size pictures in half_, so filtering keeps them apart
// (with one spare row above the quarter-size one).
constexpr int kQuarterGap = 2;

void GlRenderer::ensure_targets(int w, int h) {
  if (frame_ && frame_w_ == w && frame_h_ == h) return;
  frame_w_ = w;
  frame_h_ = h;
  auto make = [&](int tw, int th, bool mask, bool depth) {
    auto t = std::make_unique<Target>();
    t->w = tw;
    t->h = th;
    gl::GenFramebuffers(1, &t->fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    t->color = make_texture(tw, th, GL_RGBA8, GL_RGBA, nullptr, false, false);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    GLenum bufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    if (mask) {
      t->mask = make_texture(tw, th, GL_RG8, GL_RG, nullptr, false, false);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, t->mask, 0);
    }
    // The mask is written only by cameras whose effects read it (set_mask_writes).
    gl::DrawBuffers(1, bufs);
    if (depth) {
      gl::GenRenderbuffers(1, &t->depth);
      gl::BindRenderbuffer(GL_RENDERBUFFER, t->depth);
      gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, tw, th);
      gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    }
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      std::fprintf(stderr, "timberline: an offscreen target of %dx%d is incomplete\n", tw, th);
    t->paint = t->fbo;
    if (mask) {
      gl::GenFramebuffers(1, &t->paint);
      gl::BindFramebuffer(GL_FRAMEBUFFER, t->paint);
      gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    }
    return t;
  };
  // Cameras draw straight into the frame (which so has a mask too) unless a pass has to read
  // their whole picture (grade, blur): that is drawn aside in scene_. The radial blur's taps
  // go into half_: at half size near its centre, at a quarter further out, the quarter-size
  // picture kept in the same target above the half-size one (one target, one wait for it).
  frame_ = make(w, h, true, true);
  scene_ = make(w, h, true, true);
  half_ = make(std::max(w / 2, 1), std::max(h / 2, 1) + kQuarterGap + std::max(h / 4, 1) + 1, false, false);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::set_mask_writes(Target& t, bool on) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (t.mask_on == on) return;
  const GLenum bufs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  gl::DrawBuffers(on ? 2 : 1, bufs);
  t.mask_on = on;
}

// ---- Frame

void GlRenderer::render(const DrawList& list, int width, int height) {
  stats_ = {};
  ++frame_no_;
  if (width <= 0 || height <= 0) return;
  width = std::min(width, 16384);
  height = std::min(height, 16384);
  ensure_targets(width, height);
  if (frame_no_ % 120 == 0) {
    sweep_meshes();
    skinned_->sweep();
  }

  gl::BindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
  gl::Viewport(0, 0, width, height);
  gl::Disable(GL_SCISSOR_TEST);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthMask(GL_TRUE);
  // The interface is planned first: the cameras leave out what its opaque parts hide.
  plan_interface(list, width, height);
  std::vector<const CameraView*> cams;
  for (auto& c : list.cameras) cams.push_back(&c);
  std::stable_sort(cams.begin(), cams.end(), [](const CameraView* a, const CameraView* b) { return a->depth < b->depth; });
  // The background only shows when the first camera leaves something uncovered.
  bool covered = !cams.empty() && (cams[0]->clear == ClearMode::Sky || cams[0]->clear == ClearMode::Color) &&
                 cams[0]->viewport_x <= 0 && cams[0]->viewport_y <= 0 && cams[0]->viewport_x + cams[0]->viewport_w >= 1 &&
                 cams[0]->viewport_y + cams[0]->viewport_h >= 1;
  if (!covered) {
    gl::ClearColor(list.background.r, list.background.g, list.background.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const CameraView* c : cams) {
    const PixelRect view = viewport_pixels(*c, width, height);
    if (view.empty()) continue;
    const int x0 = view.x0, y0 = view.y0, x1 = view.x1, y1 = view.y1;
    PostPlan plan;
    plan.viewport = {x0, y0, x1, y1};
    if (c->effects.any()) plan = plan_post(list, *c, plan.viewport, bone_boxes_);
    // Only a pass that reads the whole picture needs it drawn aside; the outline is drawn
    // over it in place, and a camera without effects draws straight into the frame.
    Target& into = plan.separate_source() ? *scene_ : *frame_;
    if (&into == scene_.get() && (c->clear == ClearMode::DepthOnly || c->clear == ClearMode::Nothing)) {
      // The effect works on what earlier cameras left here too.
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, frame_->fbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_->fbo);
      gl::BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    set_mask_writes(into, plan.mask());
    // Effects read round each pixel (outline rims, blur taps): such a camera draws it all.
    ui_hides_ = !plan.any();
    draw_camera(list, *c, x0, y0, x1 - x0, y1 - y0, into.fbo, plan.mask());
    if (plan.any()) draw_post(plan, c->effects);
  }
  set_mask_writes(*frame_, false);
  draw_ui();
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// One camera, pass by pass: its target cleared, what it sees sorted, then opaque meshes,
// the sky behind them, blended meshes, particles and trails. Post effects and the
// interface follow in render().
void GlRenderer::draw_camera(const DrawList& list, const CameraView& cam, int vx, int vy, int vw, int vh, GLuint fbo, bool post) {
  CameraFrame f = begin_camera(list, cam, vx, vy, vw, vh, fbo, post);
  hide_under_interface(f);
  collect_visible(f);
  opaque_pass(f);
  sky_pass(f);
  transparent_pass(f);
  effects_pass(f);
  end_camera();
}

namespace {

// The pixels of the viewport a camera that keeps what is below can draw on: the boxes of
// its meshes, particles and trails on screen, cut at the near plane. The whole viewport
// when anything it draws has no box known here (skinned meshes bend).
PixelRect drawn_area(const DrawList& list, const CameraView& cam, const Mat4& vp, float near_clip, int vx, int vy, int vw, int vh) {
  const PixelRect whole{vx, vy, vx + vw, vy + vh};
  auto seen = [&](int layer) { return layer >= 0 && layer <= 31 && (cam.culling_mask & (1u << layer)); };
  for (const SkinnedInstance& s : list.skinned)
    if (seen(s.layer)) return whole;
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;  // in normalised device units
  bool ok = true;
  // Clip space: x, y and w (the depth in front of the eye).
  struct Clip {
    float x, y, w;
  };
  auto add = [&](Clip c) {
    const float x = c.x / c.w, y = c.y / c.w;
    if (!std::isfinite(x + y)) {
      ok = false;
      return;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  // The box's corners in front of the near plane and where its edges cross it: their
  // hull is all of the box that can be drawn.
  auto box = [&](Vec3 lo, Vec3 hi, const Mat4* world) {
    Clip c[8];
    for (int k = 0; k < 8; ++k) {
      Vec3 p{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
      if (world) p = world->transform_point(p);
      c[k] = {vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3),
              vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3),
              vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3)};
      if (c[k].w >= near_clip) add(c[k]);
    }
    for (int a = 0; a < 8; ++a)
      for (int bit = 1; bit < 8; bit <<= 1) {
        const int b = a | bit;
        if (b == a || ((c[a].w < near_clip) == (c[b].w < near_clip))) continue;
        const float t = (near_clip - c[a].w) / (c[b].w - c[a].w);
        add({c[a].x + (c[b].x - c[a].x) * t, c[a].y + (c[b].y - c[a].y) * t, near_clip});
      }
  };
  for (const MeshInstance& mi : list.meshes) {
    if (!ok) break;
    if (!mi.mesh || !seen(mi.layer)) continue;
    box(mi.mesh->bounds.min(), mi.mesh->bounds.max(), &mi.world);
    for (const MeshLod& l : mi.lods)
      if (l.mesh) box(l.mesh->bounds.min(), l.mesh->bounds.max(), &mi.world);
  }
  for (const ParticleBatch& b : list.particles) {
    if (!seen(b.layer)) continue;
    for (const Particle3D& p : b.particles) {
      const Vec3 r = Vec3::one() * std::fabs(p.size);
      box(p.position - r, p.position + r, nullptr);
    }
  }
  for (const Trail& t : list.trails) {
    if (!seen(t.layer)) continue;
    const Vec3 r = Vec3::one() * std::fabs(t.width);
    for (const Vec3& p : t.points) box(p - r, p + r, nullptr);
  }
  if (!ok) return whole;
  if (x0 > x1 || y0 > y1) return {vx, vy, vx, vy};
  // A pixel more all round than the box's own.
  auto px = [](float ndc, int at, int size) {
    return at + static_cast<int>(std::floor((std::clamp(ndc, -1.0f, 1.0f) * 0.5f + 0.5f) * static_cast<float>(size)));
  };
  return {std::max(px(x0, vx, vw) - 1, vx), std::max(px(y0, vy, vh) - 1, vy), std::min(px(x1, vx, vw) + 2, vx + vw),
          std::min(px(y1, vy, vh) + 2, vy + vh)};
}

// Cameras drawn after `cam` that paint every pixel of their viewport (a sky or a colour
// behind them) hide what `cam` would draw there: the nearest depth there makes its meshes
// and sky leave those pixels alone. In whole pixels as render() places viewports.
void hide_under_later_cameras(const DrawList& list, const CameraView& cam, int vx, int vy, int vw, int vh, int fw, int fh) {
  const CameraView* first = list.cameras.data();
  if (&cam < first || &cam >= first + list.cameras.size()) return;
  const size_t me = static_cast<size_t>(&cam - first);
  bool any = false;
  for (size_t i = 0; i < list.cameras.size(); ++i) {
    const CameraView& c = list.cameras[i];
    const bool later = c.depth > cam.depth || (c.depth == cam.depth && i > me);
    // One with effects of its own is left to draw over what it likes.
    if (!later || (c.clear != ClearMode::Sky && c.clear != ClearMode::Color) || c.effects.any()) continue;
    const PixelRect v = viewport_pixels(c, fw, fh);
    const int x0 = std::max(v.x0, vx), y0 = std::max(v.y0, vy), x1 = std::min(v.x1, vx + vw), y1 = std::min(v.y1, vy + vh);
    if (x1 <= x0 || y1 <= y0) continue;
    gl::Scissor(x0, y0, x1 - x0, y1 - y0);
    const float nearest = 0;
    gl::ClearBufferfv(GL_DEPTH, 0, &nearest);
    any = true;
  }
  if (any) gl::Scissor(vx, vy, vw, vh);
}

// Whether `cam` is the first camera of the frame and leaves part of it to the background,
// so the frame was cleared, depth and all, just before it (render()).
bool first_on_a_cleared_frame(const DrawList& list, const CameraView& cam) {
  const CameraView* first = list.cameras.data();
  if (&cam < first || &cam >= first + list.cameras.size()) return false;
  const size_t me = static_cast<size_t>(&cam - first);
  for (size_t i = 0; i < list.cameras.size(); ++i) {
    const CameraView& c = list.cameras[i];
    if (c.depth < cam.depth || (c.depth == cam.depth && i < me)) return false;
  }
  const bool covers = (cam.clear == ClearMode::Sky || cam.clear == ClearMode::Color) && cam.viewport_x <= 0 &&
                      cam.viewport_y <= 0 && cam.viewport_x + cam.viewport_w >= 1 && cam.viewport_y + cam.viewport_h >= 1;
  return !covers;
}

}  // namespace

CameraFrame GlRenderer::begin_camera(const DrawList& list, const CameraView& cam, int vx, int vy, int vw, int vh, GLuint fbo, bool post) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl::Viewport(vx, vy, vw, vh);
  gl::Scissor(vx, vy, vw, vh);
  gl::Enable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (post) {
    // The mask (heat, outline) starts empty for every camera that has effects.
    const float zero[4] = {0, 0, 0, 0};
    gl::ClearBufferfv(GL_COLOR, 1, zero);
  }
  float n = std::max(cam.near_clip, 1e-4f), far = std::max(cam.far_clip, n * 1.001f);
  Mat4 view = view_matrix(cam.position, cam.rotation);
  Mat4 proj = projection_matrix(cam.fov, static_cast<float>(vw) / static_cast<float>(vh), n, far);
  Mat4 vp = proj * view;
  // The sight's view, alone in a frame with a border, needs no second clear of its depth.
  const bool depth_clear = !(fbo == frame_->fbo && first_on_a_cleared_frame(list, cam));
  switch (cam.clear) {
    case ClearMode::Sky:
      if (depth_clear) gl::Clear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearMode::Color:
      if (post) {
        const float c[4] = {cam.clear_color.r, cam.clear_color.g, cam.clear_color.b, 1};
        gl::ClearBufferfv(GL_COLOR, 0, c);
      } else {
        gl::ClearColor(cam.clear_color.r, cam.clear_color.g, cam.clear_color.b, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT);
      }
      if (depth_clear) gl::Clear(GL_DEPTH_BUFFER_BIT);
      break;
    case ClearMode::DepthOnly: {
      // Drawn over what is below (the rifle over the world): its depth is cleared only
      // where it can draw, the rest of the viewport is never tested against it.
      const PixelRect r = drawn_area(list, cam, vp, n, vx, vy, vw, vh);
      if (depth_clear && !r.empty()) {
        gl::Scissor(r.x0, r.y0, r.width(), r.height());
        gl::Clear(GL_DEPTH_BUFFER_BIT);
        gl::Scissor(vx, vy, vw, vh);
      }
      break;
    }
    case ClearMode::Nothing:
      break;
  }
  // Effects read round each pixel (outline rims, blur taps): such a camera draws it all.
  if (!cam.effects.any()) hide_under_later_cameras(list, cam, vx, vy, vw, vh, frame_w_, frame_h_);
  // Level of detail follows size on screen: a narrow lens makes things look nearer.
  const float zoom = std::tan(std::clamp(std::isfinite(cam.fov) ? cam.fov : 60.0f, 1.0f, 179.0f) * kDeg2Rad * 0.5f) / std::tan(30.0f * kDeg2Rad);
  Vec3 to_light = (-list.light.direction).normalized();
  if (to_light.sqr_length() < 0.5f) to_light = Vec3::up();
  int fog_mode = std::clamp(static_cast<int>(list.fog.mode), 0, 3);
  return CameraFrame{list, cam, vx, vy, vw, vh, post, view, proj, vp, Frustum::of(vp), zoom, fog_mode, to_light, &stats_};
}

// Visible instances with their level of detail: opaque front to back (cheaper for the depth
// test), blended back to front.
void GlRenderer::collect_visible(const CameraFrame& f) {
  opaque_.clear();
  blended_.clear();
  const CameraView& cam = f.cam;
  for (const MeshInstance& mi : f.list.meshes) {
    if (!mi.mesh || mi.layer < 0 || mi.layer > 31 || !(cam.culling_mask & (1u << mi.layer))) continue;
    if (!finite(mi.world)) continue;
    const Bounds& b = mi.mesh->bounds;
    Vec3 c = mi.world.transform_point(b.center);
    float sx = Vec3{mi.world.at(0, 0), mi.world.at(1, 0), mi.world.at(2, 0)}.length();
    float sy = Vec3{mi.world.at(0, 1), mi.world.at(1, 1), mi.world.at(2, 1)}.length();
    float sz = Vec3{mi.world.at(0, 2), mi.world.at(1, 2), mi.world.at(2, 2)}.length();
    float r = b.extents.length() * std::max({sx, sy, sz});
    if (!f.frustum.sphere_visible(c, r)) {
      ++stats_.meshes_culled;
      continue;
    }
    float d = (c - cam.position).sqr_length();
    // To the nearest point of the bounds' box in the world: a flat tile of ground is much
    // nearer its box than its bounding sphere suggests.
    float gap = 0;
    {
      const Vec3 e = b.extents;
      const Vec3 rel = cam.position - c;
      float out2 = 0;
      for (int row = 0; row < 3; ++row) {
        float half = std::fabs(mi.world.at(row, 0)) * e.x + std::fabs(mi.world.at(row, 1)) * e.y + std::fabs(mi.world.at(row, 2)) * e.z;
        float o = std::max(std::fabs(row == 0 ? rel.x : row == 1 ? rel.y : rel.z) - half, 0.0f);
        out2 += o * o;
      }
      gap = std::sqrt(out2);
    }
    if (mi.draw_distance > 0 && gap > mi.draw_distance) {
      ++stats_.meshes_culled;
      continue;
    }
    const std::shared_ptr<const MeshData>* chosen = &mi.mesh;
    float seen_at = gap * f.zoom;
    for (const MeshLod& l : mi.lods)
      if (l.mesh && seen_at >= l.distance) chosen = &l.mesh;
    const GpuMesh* g = mesh_for(*chosen);
    if (!g) continue;
    float alpha = mi.material.color.a * mi.material.alpha;
    auto& items = alpha < 0.999f ? blended_ : opaque_;
    const float scale = std::max({sx, sy, sz});
    const bool pixel_fog = f.fog_mode != 0 && g->longest_edge * scale > kCornerFogEdge;
    if (g->chunks.empty()) {
      items.push_back({&mi, g, d, 0, g->count, pixel_fog});
      continue;
    }
    for (const GpuMesh::Chunk& ch : g->chunks) {
      Vec3 cc = mi.world.transform_point(ch.bounds.center);
      float cr = ch.bounds.extents.length() * scale;
      if (!f.frustum.sphere_visible(cc, cr)) continue;
      items.push_back({&mi, g, (cc - cam.position).sqr_length(), ch.first, ch.count, pixel_fog});
    }
  }
  // Opaque: in bands of doubling distance, nearest band first; inside a band by program,
  // texture, culling and mesh, so state changes seldom and copies of a mesh come together.
  auto band = [](float sqr_dist) { return std::ilogb(std::max(sqr_dist, 1.0f)) / 2; };
  std::sort(opaque_.begin(), opaque_.end(), [&](const DrawItem& a, const DrawItem& b) {
    const MeshMaterial &ma = a.inst->material, &mb = b.inst->material;
    auto key = [&](const DrawItem& d, const MeshMaterial& m) {
      return std::make_tuple(band(d.dist), is_textured(m.texture), d.pixel_fog, m.texture, m.double_sided, d.gpu->serial, d.first);
    };
    auto ka = key(a, ma), kb = key(b, mb);
    if (ka != kb) return ka < kb;
    auto look = [](const MeshMaterial& m) { return std::make_tuple(m.color.r, m.color.g, m.color.b, m.color.a, m.unlit, m.emissive); };
    if (look(ma) != look(mb)) return look(ma) < look(mb);
    return a.dist < b.dist;
  });
  std::sort(blended_.begin(), blended_.end(), [](const DrawItem& a, const DrawItem& b) { return a.dist > b.dist; });
}

// The mesh program for this camera and item, with the camera's uniforms set the first
// time it is bound for the camera.
const GlRenderer::MeshProgram& GlRenderer::use_mesh_program(const CameraFrame& f, bool textured, bool pixel_fog, bool instanced) {
  const bool pixel = f.fog_mode != 0 && (textured || pixel_fog);
  auto& M = prog_->mesh[f.fog_mode][textured ? 1 : 0][f.post ? 1 : 0][pixel ? 1 : 0][instanced ? 1 : 0];
  if (M.id != bound_mesh_program_) {
    gl::UseProgram(M.id);
    bound_mesh_program_ = M.id;
  }
  if (M.camera == camera_serial_) return M;
  M.camera = camera_serial_;
  set_camera_uniforms(M, f);
  gl::Uniform1i(M.tex, 0);
  return M;
}

namespace {

// The cofactors of the model's 3x3 part (its inverse transpose times its determinant), column
// major: they carry a face normal to the world under any scale, and the shader normalises.
void normal_matrix(const Mat4& m, float out[9]) {
  auto a = [&](int r, int c) { return m.at(r, c); };
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out[c * 3 + r] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
}

}  // namespace

namespace {

bool same_look(const MeshMaterial& a, const MeshMaterial& b) {
  return a.color == b.color && a.texture == b.texture && a.texture_offset.x == b.texture_offset.x &&
         a.texture_offset.y == b.texture_offset.y && a.texture_scale.x == b.texture_scale.x &&
         a.texture_scale.y == b.texture_scale.y && a.emissive == b.emissive && a.unlit == b.unlit &&
         a.double_sided == b.double_sided && a.alpha == b.alpha;
}

}  // namespace

// Draws in order; a run of the same piece of the same mesh in the same look (props, repeated
// parts) goes in one instanced draw, each copy's matrices streamed beside it.
void GlRenderer::draw_items(const CameraFrame& f, const std::vector<DrawItem>& items) {
  for (size_t i = 0; i < items.size();) {
    const DrawItem& it = items[i];
    const MeshMaterial& mat = it.inst->material;
    size_t run = 1;
    while (i + run < items.size()) {
      const DrawItem& o = items[i + run];
      if (o.gpu != it.gpu || o.first != it.first || o.count != it.count || o.pixel_fog != it.pixel_fog ||
          o.inst->outline != it.inst->outline || !same_look(o.inst->material, mat))
        break;
      ++run;
    }
    const bool textured = is_textured(mat.texture);
    const bool instanced = run > 1;
    const auto& M = use_mesh_program(f, textured, it.pixel_fog, instanced);
    if (mat.double_sided) gl::Disable(GL_CULL_FACE);
    else gl::Enable(GL_CULL_FACE);
    gl::Uniform4f(M.color, mat.color.r, mat.color.g, mat.color.b, mat.color.a * mat.alpha);
    gl::Uniform4f(M.uv, mat.texture_offset.x, mat.texture_offset.y, mat.texture_scale.x, mat.texture_scale.y);
    gl::Uniform1f(M.unlit, mat.unlit ? 1.0f : 0.0f);
    if (f.post) gl::Uniform2f(M.mask, mat.emissive ? 1.0f : 0.0f, it.inst->outline ? 1.0f : 0.0f);
    if (textured) gl::BindTexture(GL_TEXTURE_2D, gl_texture(mat.texture));
    gl::BindVertexArray(it.gpu->vao);
    if (!instanced) {
      float nm[9];
      normal_matrix(it.inst->world, nm);
      gl::UniformMatrix4fv(M.model, 1, GL_FALSE, it.inst->world.m);
      gl::UniformMatrix3fv(M.normal_model, 1, GL_FALSE, nm);
      gl::DrawArrays(GL_TRIANGLES, it.first, it.count);
    } else {
      constexpr int kFloats = 16 + 9;
      instance_data_.resize(run * kFloats);
      for (size_t k = 0; k < run; ++k) {
        float* out = &instance_data_[k * kFloats];
        std::copy_n(items[i + k].inst->world.m, 16, out);
        normal_matrix(items[i + k].inst->world, out + 16);
      }
      if (!instance_vbo_) gl::GenBuffers(1, &instance_vbo_);
      gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
      gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_data_.size() * sizeof(float)), instance_data_.data(), GL_STREAM_DRAW);
      const GLsizei stride = kFloats * sizeof(float);
      for (GLuint c = 0; c < 7; ++c) {
        // Four columns of the model matrix, then three of the normal matrix.
        const size_t offset = c < 4 ? c * 4 : 16 + (c - 4) * 3;
        gl::attribute(4 + c, c < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, stride, offset * sizeof(float));
        gl::VertexAttribDivisor(4 + c, 1);
      }
      gl::DrawArraysInstanced(GL_TRIANGLES, it.first, it.count, static_cast<GLsizei>(run));
      for (GLuint c = 0; c < 7; ++c) gl::DisableVertexAttribArray(4 + c);
    }
    ++stats_.draw_calls;
    stats_.triangles += it.count / 3 * static_cast<int>(run);
    i += run;
  }
}

// Opaque meshes write colour, depth and the mask (heat, outline) that the post pass reads.
void GlRenderer::opaque_pass(const CameraFrame& f) {
  ++camera_serial_;
  bound_mesh_program_ = 0;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_BACK);
  gl::Disable(GL_BLEND);
  draw_items(f, opaque_);
  skinned_->draw(f);
}

// The cloud layer's texels a side: fine enough for the second octave's detail across it.
constexpr int kSkyCloudsSize = 1024;

std::vector<uint8_t> GlRenderer::bake_sky_clouds() {
  Image8 noise;
  make_procedural_texture("noise", noise);
  Image8 layer = bake_cloud_layer(noise, kSkyCloudsSize);
  // Every level, largest first, each the average of the four texels below it.
  std::vector<uint8_t> out(static_cast<size_t>(layer.width) * static_cast<size_t>(layer.height));
  for (size_t i = 0; i < out.size(); ++i) out[i] = layer.rgba[i * 4];
  size_t from = 0;
  for (int size = kSkyCloudsSize / 2; size >= 1; size /= 2) {
    const size_t to = out.size(), wide = static_cast<size_t>(size) * 2;
    out.resize(to + static_cast<size_t>(size) * static_cast<size_t>(size));
    for (size_t y = 0; y < static_cast<size_t>(size); ++y)
      for (size_t x = 0; x < static_cast<size_t>(size); ++x) {
        const uint8_t* a = &out[from + 2 * y * wide + 2 * x];
        out[to + y * static_cast<size_t>(size) + x] = static_cast<uint8_t>((a[0] + a[1] + a[wide] + a[wide + 1] + 2) / 4);
      }
    from = to;
  }
  return out;
}

// Cells of the sky's region, in pixels: small enough to follow the horizon closely, big
// enough that they cost next to nothing to work out.
constexpr int kSkyCell = 16;

// The sky fills only what the opaque meshes left at the far plane, drawn only over the
// cells of the view where it can show past the ground: every pixel it covers costs a
// depth test, hidden or not.
void GlRenderer::sky_pass(const CameraFrame& f) {
  if (f.cam.clear != ClearMode::Sky) return;
  const Mat4 inv = inverse(f.viewproj);
  const std::vector<PixelRect> cells = sky_region(f.list.ground, f.cam.culling_mask, f.cam.position, inv, f.vw, f.vh, kSkyCell);
  if (cells.empty()) return;
  sky_corners_.clear();
  const float sx = 2.0f / static_cast<float>(f.vw), sy = 2.0f / static_cast<float>(f.vh);
  for (const PixelRect& r : cells) {
    const float x0 = static_cast<float>(r.x0) * sx - 1, x1 = static_cast<float>(r.x1) * sx - 1;
    const float y0 = static_cast<float>(r.y0) * sy - 1, y1 = static_cast<float>(r.y1) * sy - 1;
    sky_corners_.insert(sky_corners_.end(), {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1});
  }
  if (!sky_vao_) {
    gl::GenVertexArrays(1, &sky_vao_);
    gl::GenBuffers(1, &sky_vbo_);
    gl::BindVertexArray(sky_vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, sky_vbo_);
    gl::attribute(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), 0);
  }
  gl::BindVertexArray(sky_vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, sky_vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sky_corners_.size() * sizeof(float)), sky_corners_.data(), GL_STREAM_DRAW);
  const Sky& sky = f.list.sky;
  auto& S = prog_->sky;
  gl::UseProgram(S.id);
  gl::UniformMatrix4fv(S.inv_viewproj, 1, GL_FALSE, inv.m);
  gl::Uniform3f(S.eye, f.cam.position.x, f.cam.position.y, f.cam.position.z);
  gl::Uniform3f(S.top, sky.top.r, sky.top.g, sky.top.b);
  gl::Uniform3f(S.horizon, sky.horizon.r, sky.horizon.g, sky.horizon.b);
  gl::Uniform3f(S.ground, sky.ground.r, sky.ground.g, sky.ground.b);
  float rot = (std::isfinite(sky.rotation) ? sky.rotation : 0.0f) * kDeg2Rad;
  gl::Uniform2f(S.rot, std::cos(rot), std::sin(rot));
  gl::Uniform1f(S.exposure, std::max(sky.exposure, 0.0f));
  gl::Uniform1f(S.clouds, std::clamp(sky.clouds, 0.0f, 1.0f));
  gl::Uniform1i(S.noise, 0);
  gl::Uniform1f(S.reach, kCloudReach);
  if (!sky_clouds_) {
    // Baked aside, with its smaller copies, since the renderer was made: a tenth of a
    // second of work that would otherwise stall the first frame with a sky.
    const std::vector<uint8_t> levels = sky_clouds_bake_.valid() ? sky_clouds_bake_.get() : bake_sky_clouds();
    sky_clouds_ = make_texture(kSkyCloudsSize, kSkyCloudsSize, GL_R8, GL_RED, levels.data(), false, false);
    size_t at = static_cast<size_t>(kSkyCloudsSize) * kSkyCloudsSize;
    int level = 1;
    for (int size = kSkyCloudsSize / 2; size >= 1; size /= 2, ++level) {
      gl::TexImage2D(GL_TEXTURE_2D, level, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, &levels[at]);
      at += static_cast<size_t>(size) * static_cast<size_t>(size);
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  }
  gl::BindTexture(GL_TEXTURE_2D, sky_clouds_);
  gl::DepthFunc(GL_LEQUAL);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  const GLenum colour_only[2] = {GL_COLOR_ATTACHMENT0, GL_NONE}, both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  if (f.post) gl::DrawBuffers(2, colour_only);
  gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sky_corners_.size() / 2));
  ++stats_.draw_calls;
  if (f.post) gl::DrawBuffers(2, both);
  gl::DepthMask(GL_TRUE);
  gl::DepthFunc(GL_LESS);
}

// Blended meshes, back to front, test depth but do not write it.
void GlRenderer::transparent_pass(const CameraFrame& f) {
  gl::Enable(GL_BLEND);
  // Colour blends; the alpha channel keeps what is below.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  if (blended_.empty()) return;
  bound_mesh_program_ = 0;  // the sky's is bound
  gl::DepthMask(GL_FALSE);
  draw_items(f, blended_);
  gl::DepthMask(GL_TRUE);
}

// Particles and trails: camera-facing quads built here each frame, blended over the rest.
void GlRenderer::effects_pass(const CameraFrame& f) {
  const DrawList& list = f.list;
  const CameraView& cam = f.cam;
  Quat rot = cam.rotation.normalized();
  Vec3 right = rot * Vec3::right(), up = rot * Vec3::up();
  std::vector<MeshVertex> verts;
  struct Span {
    GLint first;
    GLsizei count;
    GLuint tex;
    bool additive;
  };
  std::vector<Span> spans;
  auto put = [&](Vec3 p, Color c, float u, float v) {
    MeshVertex mv{{p.x, p.y, p.z}, {u8(c.r), u8(c.g), u8(c.b), u8(c.a)}, {u, v}};
    verts.push_back(mv);
  };
  for (const ParticleBatch& b : list.particles) {
    if (b.layer < 0 || b.layer > 31 || !(cam.culling_mask & (1u << b.layer)) || b.particles.empty()) continue;
    auto first = static_cast<GLint>(verts.size());
    for (const Particle3D& p : b.particles) {
      float h = p.size * 0.5f;
      if (!(h > 0) || !std::isfinite(p.position.x + p.position.y + p.position.z)) continue;
      if (!f.frustum.sphere_visible(p.position, h * 1.5f)) continue;
      Vec3 a = p.position - right * h - up * h, bb = p.position + right * h - up * h;
      Vec3 c = p.position + right * h + up * h, d = p.position - right * h + up * h;
      put(a, p.color, 0, 1);
      put(bb, p.color, 1, 1);
      put(c, p.color, 1, 0);
      put(a, p.color, 0, 1);
      put(c, p.color, 1, 0);
      put(d, p.color, 0, 0);
    }
    auto count = static_cast<GLsizei>(verts.size()) - first;
    if (count > 0) spans.push_back({first, count, gl_texture(b.texture ? b.texture : dot_), b.additive});
  }
  for (const Trail& t : list.trails) {
    if (t.layer < 0 || t.layer > 31 || !(cam.culling_mask & (1u << t.layer)) || t.points.size() < 2) continue;
    auto first = static_cast<GLint>(verts.size());
    size_t np = t.points.size();
    std::vector<Vec3> side(np);
    for (size_t i = 0; i < np; ++i) {
      Vec3 dir = t.points[std::min(i + 1, np - 1)] - t.points[i > 0 ? i - 1 : 0];
      Vec3 s = cross(dir, cam.position - t.points[i]).normalized();
      side[i] = s * (t.width * 0.5f);
    }
    for (size_t i = 0; i + 1 < np; ++i) {
      float f0 = static_cast<float>(i) / static_cast<float>(np - 1), f1 = static_cast<float>(i + 1) / static_cast<float>(np - 1);
      auto mixc = [&](float k) {
        return Color{t.color.r + (t.end_color.r - t.color.r) * k, t.color.g + (t.end_color.g - t.color.g) * k,
                     t.color.b + (t.end_color.b - t.color.b) * k, t.color.a + (t.end_color.a - t.color.a) * k};
      };
      Color c0 = mixc(f0), c1 = mixc(f1);
      Vec3 a = t.points[i] - side[i], b = t.points[i] + side[i], c = t.points[i + 1] + side[i + 1], d = t.points[i + 1] - side[i + 1];
      put(a, c0, 0, 0);
      put(b, c0, 0, 0);
      put(c, c1, 0, 0);
      put(a, c0, 0, 0);
      put(c, c1, 0, 0);
      put(d, c1, 0, 0);
    }
    spans.push_back({first, static_cast<GLsizei>(verts.size()) - first, gl_texture(white_), false});
  }
  if (spans.empty()) return;
  auto& P = prog_->sprite[f.fog_mode][f.post ? 1 : 0];
  gl::UseProgram(P.id);
  gl::UniformMatrix4fv(P.viewproj, 1, GL_FALSE, f.viewproj.m);
  gl::Uniform3f(P.cam, cam.position.x, cam.position.y, cam.position.z);
  gl::Uniform4f(P.fog, static_cast<float>(list.fog.mode), list.fog.density, list.fog.start, list.fog.end);
  gl::Uniform3f(P.fog_color, list.fog.color.r, list.fog.color.g, list.fog.color.b);
  gl::Uniform1i(P.tex, 0);
  gl::Disable(GL_CULL_FACE);
  gl::DepthMask(GL_FALSE);
  gl::BindVertexArray(dyn_vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, dyn_vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STREAM_DRAW);
  for (const Span& s : spans) {
    if (s.additive) gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl::BindTexture(GL_TEXTURE_2D, s.tex);
    gl::DrawArrays(GL_TRIANGLES, s.first, s.count);
    ++stats_.draw_calls;
    stats_.triangles += s.count / 3;
  }
  gl::DepthMask(GL_TRUE);
}

void GlRenderer::end_camera() {
  gl::Disable(GL_BLEND);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::BindVertexArray(0);
}

// Radial blur streaks shorter than this many pixels show the sharp picture, longer ones the
// blurred one (post.frag.glsl blends between them over the same lengths).
constexpr float kSharpStreak = 3;
// Streaks shorter than this are blurred at half size, longer ones at a quarter.
constexpr float kFineStreak = 24;

// The camera's effects, each pass on the pixels it can change: the grade (thermal, tint)
// reads the picture drawn aside in scene_ and writes the frame, reading the heat only round
// hot meshes; the outline only reads the
// mask and is blended over the picture inside the rectangle that can hold it; the radial
// blur takes its taps at half size, and the sharp picture is kept only in its middle.
void GlRenderer::draw_post(const PostPlan& plan, const PostEffects& e) {
  const PixelRect& v = plan.viewport;
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_SCISSOR_TEST);
  gl::BindVertexArray(empty_vao_);
  const float W = static_cast<float>(frame_w_), H = static_cast<float>(frame_h_);
  const Vec2 bc{(static_cast<float>(v.x0) + std::clamp(e.blur_center.x, 0.0f, 1.0f) * static_cast<float>(v.width())) / W,
                (static_cast<float>(v.y0) + std::clamp(e.blur_center.y, 0.0f, 1.0f) * static_cast<float>(v.height())) / H};
  // At half and quarter size the pixel at i covers the frame's n*i .. n*i+n-1. In half_ the
  // half-size picture starts at the bottom, the quarter-size one at row qy.
  const int w2 = std::max(frame_w_ / 2, 1), h2 = std::max(frame_h_ / 2, 1), w4 = std::max(frame_w_ / 4, 1),
            h4 = std::max(frame_h_ / 4, 1), qy = h2 + kQuarterGap;
  auto shrunk = [](const PixelRect& r, int n, int w, int h) {
    return PixelRect{r.x0 / n, r.y0 / n, std::min((r.x1 + n - 1) / n, w), std::min((r.y1 + n - 1) / n, h)};
  };
  const PixelRect hv = shrunk(v, 2, w2, h2), qv = shrunk(v, 4, w4, h4);

  enum { kThermal = 1, kOutline = 2, kBlur = 4, kTint = 8, kBlendBlur = 16, kSharp = 32, kCold = 64 };
  auto pass = [&](int bits, GLuint src, GLuint mask, GLuint dst_fbo, const PixelRect& area, Color outline, int n = 1,
                  int origin_y = 0) {
    const PostProgram* P = post_program(bits);
    if (!P && (bits & (kThermal | kTint | kCold))) P = post_program(0);  // a plain copy keeps the camera's picture at least
    if (!P) return;
    gl::UseProgram(P->id);
    gl::BindFramebuffer(GL_FRAMEBUFFER, dst_fbo);
    // Everything reads gl_FragCoord: the viewport only has to hold the scissor's area.
    gl::Viewport(0, 0, frame_w_, frame_h_);
    gl::Scissor(area.x0, area.y0 + origin_y, area.width(), area.height());
    gl::Uniform2f(P->texel, 1.0f / W, 1.0f / H);
    gl::Uniform2f(P->frag, static_cast<float>(n) / W, static_cast<float>(n) / H);
    gl::Uniform2f(P->frag_origin, 0, static_cast<float>(origin_y));
    gl::Uniform2f(P->src_scale, W / static_cast<float>(2 * half_->w), H / static_cast<float>(2 * half_->h));
    gl::Uniform4f(P->region, static_cast<float>(v.x0) / W, static_cast<float>(v.y0) / H, static_cast<float>(v.x1) / W,
                  static_cast<float>(v.y1) / H);
    gl::Uniform1i(P->scene, 0);
    gl::Uniform1i(P->mask, 1);
    gl::Uniform4f(P->outline_color, outline.r, outline.g, outline.b, outline.a);
    gl::Uniform1f(P->outline_width, plan.rim_width);
    gl::Uniform2f(P->blur_center, bc.x, bc.y);
    gl::Uniform1f(P->blur, plan.blur);
    gl::Uniform4f(P->tint, e.tint.r, e.tint.g, e.tint.b, plan.tint);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, mask);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, src);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.draw_calls;
  };
  auto blended = [&](int bits, GLuint src, GLuint mask, const PixelRect& area, Color c) {
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Reading the frame's own mask, it writes through the framebuffer without it.
    pass(bits, src, mask, mask == frame_->mask ? frame_->paint : frame_->fbo, area, c);
    gl::Disable(GL_BLEND);
  };
  // The frame's own framebuffer, without its mask, unless a pass reads that mask (the
  // colour-only one then): the same framebuffer as the interface's after it.
  set_mask_writes(*frame_, false);
  const int grade = (plan.thermal ? kThermal : 0) | (plan.tint > 0 ? kTint : 0);
  Color rim = e.outline_color;
  if (plan.thermal) {
    // Only hot bodies and their halo need the mask: the rest of the view is graded cold.
    pass(kCold | (grade & kTint), scene_->color, 0, frame_->fbo, v, rim);
    for (const PixelRect& r : plan.hot) pass(grade, scene_->color, scene_->mask, frame_->fbo, r, rim);
  } else if (grade) {
    pass(grade, scene_->color, scene_->mask, frame_->fbo, v, rim);
  }
  if (plan.tint > 0) {
    // Drawn after the tint, the rim takes the tint itself.
    rim.r *= 1 + (e.tint.r - 1) * plan.tint;
    rim.g *= 1 + (e.tint.g - 1) * plan.tint;
    rim.b *= 1 + (e.tint.b - 1) * plan.tint;
  }
  if (plan.blur <= 0) {
    if (plan.outline()) blended(kOutline, 0, (grade ? scene_ : frame_)->mask, plan.rim, rim);
  } else if (grade) {
    // The grade and the tint are the same on every tap, so blurring after them is the same
    // as before; the outline is blurred with the rest, as the eye would see it.
    if (plan.outline()) blended(kOutline, 0, scene_->mask, plan.rim, rim);
    pass(kBlur, frame_->color, 0, half_->fbo, hv, rim, 2);
    blended(kBlendBlur, half_->color, 0, v, rim);
  } else if (!post_program(kBlur) || !post_program(kBlendBlur | kSharp)) {
    pass(0, scene_->color, 0, frame_->fbo, v, rim);  // a plain copy keeps the camera's picture at least
  } else {
    if (plan.outline()) {
      gl::Enable(GL_BLEND);
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      pass(kOutline, 0, scene_->mask, scene_->paint, plan.rim, rim);
      gl::Disable(GL_BLEND);
    }
    // Where the streaks are long, a quarter of the size keeps the look; nearer the centre a
    // half. Both are scaled up over the view with blits, the cheapest full-size copy here.
    const float per_px = 0.3f * plan.blur;  // streak length per pixel from the centre
    const int cx = static_cast<int>(bc.x * W), cy = static_cast<int>(bc.y * H);
    auto round_centre = [&](float streak, int align) {
      const int r = static_cast<int>(std::ceil(std::min(streak / per_px, 32768.0f))) + align;
      PixelRect c{std::max(cx - r, v.x0), std::max(cy - r, v.y0), std::min(cx + r, v.x1), std::min(cy + r, v.y1)};
      return PixelRect{c.x0 / align * align, c.y0 / align * align, c.x1 / align * align, c.y1 / align * align};
    };
    const PixelRect fine = round_centre(kFineStreak, 2), hfine = shrunk(fine, 2, w2, h2);
    const bool coarse = fine.x0 > v.x0 || fine.y0 > v.y0 || fine.x1 < v.x1 || fine.y1 < v.y1;
    // One texel more all round than is blitted, for the filtering at its edge.
    auto padded = [](const PixelRect& r, int x0, int y0, int x1, int y1) {
      return PixelRect{std::max(r.x0 - 1, x0), std::max(r.y0 - 1, y0), std::min(r.x1 + 1, x1), std::min(r.y1 + 1, y1)};
    };
    // The quarter-size picture may spill a row into the gap below it and the spare row above.
    if (coarse) pass(kBlur, scene_->color, 0, half_->fbo, padded(qv, 0, -1, w4 + 1, h4 + 1), rim, 4, qy);
    if (!hfine.empty()) pass(kBlur, scene_->color, 0, half_->fbo, padded(hfine, 0, 0, w2, h2), rim, 2);
    // The blits cover whole texels, the scissor keeps them to the viewport.
    gl::Scissor(v.x0, v.y0, v.width(), v.height());
    if (coarse) {
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, half_->fbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_->fbo);
      gl::BlitFramebuffer(qv.x0, qv.y0 + qy, qv.x1, qv.y1 + qy, qv.x0 * 4, qv.y0 * 4, qv.x1 * 4, qv.y1 * 4, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
    }
    if (!hfine.empty()) {
      gl::BindFramebuffer(GL_READ_FRAMEBUFFER, half_->fbo);
      gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_->fbo);
      gl::BlitFramebuffer(hfine.x0, hfine.y0, hfine.x1, hfine.y1, hfine.x0 * 2, hfine.y0 * 2, hfine.x1 * 2, hfine.y1 * 2,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    const PixelRect middle = round_centre(kSharpStreak, 2);
    if (!middle.empty()) pass(kBlendBlur | kSharp, half_->color, scene_->color, frame_->fbo, middle, rim);
  }
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::ActiveTexture(GL_TEXTURE0);
}

// ---- Interface

// The frame's pixels no camera's viewport reaches: they keep the background colour, under
// the interface. Whole pixels, y down.
UiBackdrop GlRenderer::backdrop(const DrawList& list, int width, int height) const {
  UiBackdrop b;
  b.color = {list.background.r, list.background.g, list.background.b, 1};
  std::vector<PixelRect> views;
  std::vector<int> xs{0, width}, ys{0, height};
  for (const CameraView& c : list.cameras) {
    const PixelRect v = viewport_pixels(c, width, height);
    if (v.empty()) continue;
    views.push_back(v);
    xs.insert(xs.end(), {v.x0, v.x1});
    ys.insert(ys.end(), {v.y0, v.y1});
  }
  for (auto* e : {&xs, &ys}) {
    std::sort(e->begin(), e->end());
    e->erase(std::unique(e->begin(), e->end()), e->end());
  }
  for (size_t j = 0; j + 1 < ys.size(); ++j)
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const bool seen = std::any_of(views.begin(), views.end(), [&](const PixelRect& v) {
        return v.x0 <= xs[i] && xs[i + 1] <= v.x1 && v.y0 <= ys[j] && ys[j + 1] <= v.y1;
      });
      if (seen) continue;
      const Rect r{static_cast<float>(xs[i]), static_cast<float>(height - ys[j + 1]), static_cast<float>(xs[i + 1] - xs[i]),
                   static_cast<float>(ys[j + 1] - ys[j])};
      // Cells in a row that meet are one rectangle.
      if (!b.rects.empty() && b.rects.back().y == r.y && b.rects.back().h == r.h && b.rects.back().x + b.rects.back().w == r.x)
        b.rects.back().w += r.w;
      else
        b.rects.push_back(r);
    }
  return b;
}

void GlRenderer::plan_interface(const DrawList& list, int width, int height) {
  ui_stats_ = {};
  ui_quads_.clear();
  ui_painter_->set_marks({});
  if (list.ui.empty()) return;
  if (!text_.ok() && !text_warned_) {
    for (const UiCommand& cmd : list.ui)
      if (std::holds_alternative<UiText>(cmd)) {
        std::fprintf(stderr, "timberline: text skipped: %s\n", text_.error().c_str());
        text_warned_ = true;
        break;
      }
  }
  ui_textures_.set_plain(white_);
  const UiBackdrop under = backdrop(list, width, height);
  ui_quads_ = plan_ui(list.ui, text_, ui_textures_, ui_options_, &ui_stats_, &under);
  ui_painter_->set_marks(ui_hiding_quads(ui_quads_));
}

// The nearest depth where the interface will cover everything: the camera's meshes and sky
// fail the depth test there and shade nothing. Called right after the camera's clear.
void GlRenderer::hide_under_interface(const CameraFrame& f) {
  if (!ui_hides_) return;
  const int calls = ui_painter_->mark_depth(frame_w_, frame_h_);
  if (calls == 0) return;
  stats_.draw_calls += calls;
  gl::Viewport(f.vx, f.vy, f.vw, f.vh);
}

void GlRenderer::draw_ui() {
  if (ui_quads_.empty()) return;
  gl::BindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
  stats_.draw_calls += ui_painter_->draw(ui_quads_, frame_w_, frame_h_, [this](UiShade shade, uint32_t id) {
    return shade == UiShade::Glyph ? glyph_texture(static_cast<int>(id)) : gl_texture(id);
  });
}

// ---- Output

void GlRenderer::present(int window_width, int window_height) {
  if (!frame_ || window_width <= 0 || window_height <= 0) return;
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, frame_->fbo);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::Disable(GL_SCISSOR_TEST);
  gl::BlitFramebuffer(0, 0, frame_w_, frame_h_, 0, 0, window_width, window_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  if (!frame_) return false;
  width = frame_w_;
  height = frame_h_;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, frame_->fbo);
  gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (gl::GetError() != GL_NO_ERROR) return false;
  // GL's rows start at the bottom; images start at the top.
  rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

void GlRenderer::finish() const { gl::Finish(); }

}  // namespace tl
