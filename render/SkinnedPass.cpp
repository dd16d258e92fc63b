/*
 * Draws a camera's skinned meshes. draw culls each instance by layer, frustum and distance, picks
 * the near or far mesh, has upload bring its GPU copy up to date, then sends the bone matrices as
 * uniforms and draws. init must have built the programs first, one for each fog mode with and
 * without the mask output; without its program draw does nothing. The vertex layout here and the
 * attribute numbers in upload have to agree with the shader.
 */
#include "render/SkinnedPass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "render/GlRenderer.h"
#include "render/Shaders.h"

namespace tl {

namespace {

// One interleaved vertex: 12 bytes of position, 4 of colour, 12 of normal, 4 joints and 4 weights.
// That is 36 without padding, which the assertion below holds it to.
struct SkinVertex {
  float pos[3];
  uint8_t color[4];
  float normal[3];
  uint8_t joints[4];
  uint8_t weights[4];
};
static_assert(sizeof(SkinVertex) == 36);

// Maps 0..1 to 0..255, rounding, so 0.5 gives 128. NaN and infinity become 0 first, as lround has
// no defined result for them.
uint8_t unit8(float f) { return static_cast<uint8_t>(std::lround(std::clamp(std::isfinite(f) ? f : 0.0f, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Owns the GL objects of one mesh; its destructor calls GL, so entries must be dropped while the
// context is current.
struct SkinnedPass::Gpu {
  std::weak_ptr<const MeshData> source;
  uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  int bones = 0;
  bool valid = false;
  ~Gpu() {
    if (vao) gl::DeleteVertexArrays(1, &vao);
    if (vbo) gl::DeleteBuffers(1, &vbo);
    if (ibo) gl::DeleteBuffers(1, &ibo);
  }
};

bool SkinnedPass::init(std::string* error) {
  std::string vs = std::string(shaders::fog) + shaders::skinned_vert, err;
  for (int fog = 0; fog < 4; ++fog)
    for (int mask = 0; mask < 2; ++mask) {
      GLuint p = gl::build_program(vs.c_str(), shaders::skinned_frag, &err,
                                   "#define FOG_MODE " + std::to_string(fog) + "\n#define MASK " + std::to_string(mask) + "\n");
      if (!p) {
        if (error) *error = "timberline: skinned mesh " + err;
        return false;
      }
      // A uniform that a variant does not use has location -1, which GL ignores when it is set.
      // The initialiser below is positional and must follow the field order of Program.
      auto loc = [p](const char* n) { return gl::GetUniformLocation(p, n); };
      prog_[fog][mask] = {p, loc("u_bones"), loc("u_viewproj"), loc("u_color"), loc("u_to_light"), loc("u_light_color"), loc("u_ambient"),
                          loc("u_unlit"), loc("u_mask"), loc("u_cam"), loc("u_fog"), loc("u_fog_color")};
    }
  return true;
}

SkinnedPass::SkinnedPass() = default;

SkinnedPass::~SkinnedPass() {
  meshes_.clear();
  for (auto& by_fog : prog_)
    for (Program& p : by_fog)
      if (p.id) gl::DeleteProgram(p.id);
}

void SkinnedPass::sweep() {
  meshes_.sweep();
}

const SkinnedPass::Gpu* SkinnedPass::upload(const std::shared_ptr<const MeshData>& mesh) {
  bool current = false;
  Gpu& g = meshes_.entry(mesh, current);
  if (current) return g.valid ? &g : nullptr;
  const MeshData& d = *mesh;
  size_t n = d.positions.size();
  if (!d.skinned()) return nullptr;
  g.bones = static_cast<int>(d.skeleton->bone_paths.size());
  if (g.bones > kMaxBones) {
    std::fprintf(stderr, "timberline: a skinned mesh has %d bones, more than %d; not drawn\n", g.bones, kMaxBones);
    return nullptr;
  }
  // Checked here because an index past the vertex buffer would make the GPU read outside it.
  for (uint32_t i : d.indices)
    if (i >= n) {
      std::fprintf(stderr, "timberline: a skinned mesh indexes vertex %u of %zu; not drawn\n", i, n);
      return nullptr;
    }
  std::vector<SkinVertex> verts(n);
  // Colours and normals count only when there is one per vertex; otherwise the mesh is white with
  // normals pointing up.
  bool colours = d.colors.size() == n, normals = d.normals.size() == n;
  for (size_t i = 0; i < n; ++i) {
    SkinVertex& v = verts[i];
    v.pos[0] = d.positions[i].x, v.pos[1] = d.positions[i].y, v.pos[2] = d.positions[i].z;
    Color c = colours ? d.colors[i] : Color::white();
    v.color[0] = unit8(c.r), v.color[1] = unit8(c.g), v.color[2] = unit8(c.b), v.color[3] = unit8(c.a);
    Vec3 nr = normals ? d.normals[i] : Vec3::up();
    v.normal[0] = nr.x, v.normal[1] = nr.y, v.normal[2] = nr.z;
    for (int k = 0; k < 4; ++k) {
      // A bone outside the skeleton would read past the uniform array: it bends nothing.
      bool ok = d.bone_indices[i][static_cast<size_t>(k)] < g.bones;
      v.joints[k] = ok ? d.bone_indices[i][static_cast<size_t>(k)] : 0;
      v.weights[k] = ok ? unit8(d.bone_weights[i][static_cast<size_t>(k)]) : 0;
    }
  }
  // The names are made once for an entry; a changed mesh refills the same buffers.
  if (!g.vao) {
    gl::GenVertexArrays(1, &g.vao);
    gl::GenBuffers(1, &g.vbo);
    gl::GenBuffers(1, &g.ibo);
  }
  gl::BindVertexArray(g.vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(SkinVertex)), verts.data(), GL_STATIC_DRAW);
  gl::attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), offsetof(SkinVertex, pos));
  gl::attribute(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SkinVertex), offsetof(SkinVertex, color));
  gl::attribute(2, 3, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), offsetof(SkinVertex, normal));
  // Joints are left unnormalised to keep their index values, while colours and weights arrive as
  // 0..1.
  gl::attribute(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(SkinVertex), offsetof(SkinVertex, joints));
  gl::attribute(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SkinVertex), offsetof(SkinVertex, weights));
  // The vertex array records this binding, so it must happen while the array is bound; draw then
  // binds only the array.
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(), GL_STATIC_DRAW);
  gl::BindVertexArray(0);
  // Whole triangles only: 10 indices draw 9.
  g.count = static_cast<GLsizei>(d.indices.size() / 3 * 3);
  g.valid = g.count > 0;
  if (f_stats_) ++f_stats_->mesh_uploads;
  return g.valid ? &g : nullptr;
}

void SkinnedPass::draw(const CameraFrame& f) {
  const auto& items = f.list.skinned;
  if (items.empty()) return;
  const CameraView& cam = f.cam;
  // Only cameras with post effects have a mask to write.
  Program& P = prog_[std::clamp(f.fog_mode, 0, 3)][f.post ? 1 : 0];
  if (!P.id) return;
  // Set before any upload, which counts itself through this pointer.
  f_stats_ = f.stats;
  bool bound = false;
  for (const SkinnedInstance& it : items) {
    // The layer range is tested before the shift, which is undefined for a negative count or one
    // above 31.
    if (!it.mesh || !it.mesh->skinned() || it.layer < 0 || it.layer > 31 || !(cam.culling_mask & (1u << it.layer))) continue;
    // The bones move the body about its rest bounds; a margin keeps a stretched pose in.
    const Bounds& b = it.mesh->bounds;
    Vec3 c = it.world.transform_point(b.center);
    float r = b.extents.length() * 1.5f;
    if (!f.frustum.sphere_visible(c, r)) {
      ++f.stats->meshes_culled;
      continue;
    }
    // Distance to the sphere's near side, 0 from inside it: a centre 50 away with r = 4.5 gives
    // 45.5.
    float gap = std::max((c - cam.position).length() - r, 0.0f);
    if (it.draw_distance > 0 && gap > it.draw_distance) {
      ++f.stats->meshes_culled;
      continue;
    }
    const std::shared_ptr<const MeshData>* chosen = &it.mesh;
    if (it.mesh->far_detail && it.mesh->far_detail->skinned() && gap * f.zoom >= it.mesh->far_from) chosen = &it.mesh->far_detail;
    const Gpu* g = upload(*chosen);
    // Too few matrices would make the copy below read past the vector. A far mesh is posed with
    // the same matrices, so its bones must come in the same order as the near mesh's.
    if (!g || static_cast<int>(it.bones.size()) < g->bones) continue;
    // The shared state is set at the first instance that gets this far, so a camera that draws
    // none skips it.
    if (!bound) {
      bound = true;
      gl::UseProgram(P.id);
      set_camera_uniforms(P, f);
      gl::Enable(GL_CULL_FACE);
    }
    bone_buffer_.resize(static_cast<size_t>(g->bones) * 16);
    for (int i = 0; i < g->bones; ++i) std::copy_n(it.bones[static_cast<size_t>(i)].m, 16, &bone_buffer_[static_cast<size_t>(i) * 16]);
    gl::UniformMatrix4fv(P.bones, g->bones, GL_FALSE, bone_buffer_.data());
    gl::Uniform4f(P.color, it.color.r, it.color.g, it.color.b, 1);
    gl::Uniform1f(P.unlit, it.unlit ? 1.0f : 0.0f);
    if (f.post) gl::Uniform2f(P.mask, it.emissive ? 1.0f : 0.0f, it.outline ? 1.0f : 0.0f);
    gl::BindVertexArray(g->vao);
    gl::DrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
    ++f.stats->draw_calls;
    f.stats->triangles += g->count / 3;
  }
  gl::BindVertexArray(0);
}

}  // namespace tl
