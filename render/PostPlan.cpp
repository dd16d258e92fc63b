/*
 * Works out, for one camera, which post effects run, how strong they are and which pixels of the
 * viewport they need. The instances marked for an effect become boxes in the world, then pixel
 * rectangles seen through the camera's matrix, and these are joined before they go into the plan.
 * Boxes err on the large side, as a missed pixel would cut an effect off. The only state that
 * outlives a call is the caller's cache of boxes per bone, which spares a walk over every vertex
 * each time.
 */
#include "render/PostPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/RenderPass.h"

namespace tl {

namespace {
constexpr float kHaloReach = 5;  // post.frag.glsl's halo taps, in pixels along each axis
}

// The far plane is kept a little beyond the near one, and the height at 1 or more, so neither the
// depth range nor the aspect ratio divides by zero.
Mat4 camera_viewproj(const CameraView& cam, int vw, int vh) {
  float n = std::max(cam.near_clip, 1e-4f), far = std::max(cam.far_clip, n * 1.001f);
  Mat4 proj = projection_matrix(cam.fov, static_cast<float>(vw) / static_cast<float>(std::max(vh, 1)), n, far);
  return proj * view_matrix(cam.position, cam.rotation);
}

namespace {

// Depth is left out: the cut at the near side is made on w alone.
struct Clip {
  float x, y, w;
};

Clip to_clip(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
          m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
          m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3)};
}

// One NaN in a matrix could reach the conversion to int in marked_regions, which is undefined, so
// callers test a placement before using it.
bool finite(const Mat4& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

// A world box grown to hold another box placed by `m`.
struct WorldBox {
  // The box starts inside out, so the first point added sets both ends, and empty() can tell that
  // nothing was added.
  Vec3 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec3 hi{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  bool empty() const { return lo.x > hi.x; }
  // All eight corners are placed because a rotation can make any of them the outermost: a box of
  // half size 1 turned 45 degrees about y reaches about 1.41 along x and z.
  void add(const Mat4& m, const Bounds& b) {
    for (int i = 0; i < 8; ++i) {
      Vec3 c{b.center.x + ((i & 1) ? b.extents.x : -b.extents.x), b.center.y + ((i & 2) ? b.extents.y : -b.extents.y),
             b.center.z + ((i & 4) ? b.extents.z : -b.extents.z)};
      Vec3 p = m.transform_point(c);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
};

// Normalized device x,y bounds of a world box, with the part behind the near plane cut
// away; false when nothing of it is in front of the camera.
bool project(const Mat4& vp, const WorldBox& box, float& x0, float& y0, float& x1, float& y1) {
  Clip c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = to_clip(vp, {(i & 1) ? box.hi.x : box.lo.x, (i & 2) ? box.hi.y : box.lo.y, (i & 4) ? box.hi.z : box.lo.z});
  constexpr float kNear = 1e-5f;
  bool any = false;
  x0 = y0 = std::numeric_limits<float>::max();
  x1 = y1 = -std::numeric_limits<float>::max();
  auto put = [&](Clip p) {
    float w = std::max(p.w, kNear);
    x0 = std::min(x0, p.x / w);
    y0 = std::min(y0, p.y / w);
    x1 = std::max(x1, p.x / w);
    y1 = std::max(y1, p.y / w);
    any = true;
  };
  // A corner with w below kNear is left out here, since dividing by a negative w would mirror it
  // to the other side of the screen.
  for (const Clip& p : c)
    if (p.w >= kNear) put(p);
  // Where an edge of the box crosses the near plane.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4}) {
      // Setting a bit leads from a corner to its neighbour along one axis; when the bit is already
      // set j equals i, so each of the 12 edges is visited once.
      int j = i | bit;
      if (j == i) continue;
      const Clip &a = c[i], &b = c[j];
      if ((a.w >= kNear) == (b.w >= kNear)) continue;
      // With w of -1 at a and 3 at b, t is about 0.25, a quarter of the way along. The ends lie on
      // different sides of kNear, so the divisor is not zero.
      float t = (kNear - a.w) / (b.w - a.w);
      put({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, kNear});
    }
  return any;
}

}  // namespace

// The raw pointer is only the key: a new mesh at a freed address fails the lock() comparison and
// is measured again, as is one with a new version. Use the returned reference before the next
// call, which may clear the cache.
const std::vector<Bounds>& BoneBoxes::of(const std::shared_ptr<const MeshData>& mesh) {
  Entry& e = cache_[mesh.get()];
  if (e.mesh.lock() == mesh && e.version == mesh->version && !e.boxes.empty()) return e.boxes;
  if (cache_.size() > 512) {  // meshes come and go with scenes: start again now and then
    // This also destroys the entry e refers to, hence the fresh call, which finds an almost empty
    // cache and so goes no deeper.
    cache_.clear();
    return of(mesh);
  }
  e.mesh = mesh;
  e.version = mesh->version;
  const size_t n = mesh->skeleton ? mesh->skeleton->bone_paths.size() : 0;
  std::vector<Vec3> lo(n, Vec3{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()});
  std::vector<Vec3> hi(n, lo.empty() ? Vec3{} : lo[0] * -1.0f);
  if (mesh->skinned())
    for (size_t v = 0; v < mesh->positions.size(); ++v)
      for (int k = 0; k < 4; ++k) {
        const size_t b = mesh->bone_indices[v][static_cast<size_t>(k)];
        // A weight of zero moves nothing, so counting it would only swell that bone's box.
        if (mesh->bone_weights[v][static_cast<size_t>(k)] <= 0 || b >= n) continue;
        const Vec3& p = mesh->positions[v];
        lo[b] = {std::min(lo[b].x, p.x), std::min(lo[b].y, p.y), std::min(lo[b].z, p.z)};
        hi[b] = {std::max(hi[b].x, p.x), std::max(hi[b].y, p.y), std::max(hi[b].z, p.z)};
      }
  e.boxes.assign(n + 1, Bounds{});
  // Extents of -1 mark a bone that moves no vertex; a bone with a single vertex has extents of 0
  // and still counts.
  for (size_t b = 0; b < n; ++b) e.boxes[b] = lo[b].x > hi[b].x ? Bounds{{}, {-1, -1, -1}} : Bounds{(lo[b] + hi[b]) * 0.5f, (hi[b] - lo[b]) * 0.5f};
  e.boxes[n] = mesh->bounds;  // the last one: the whole mesh, for a vertex weighted to no bone it knows
  return e.boxes;
}

// Gives one rectangle per marked instance that reaches the viewport, in list order; they may
// overlap.
std::vector<PixelRect> marked_regions(const DrawList& list, const CameraView& cam, const PixelRect& viewport, Marked which,
                                      float grow, BoneBoxes& bone_boxes) {
  std::vector<PixelRect> out;
  if (viewport.empty()) return out;
  // Shifting by a layer outside 0 to 31 would be undefined, so such a layer counts as unseen.
  auto seen = [&](int layer) { return layer >= 0 && layer <= 31 && (cam.culling_mask & (1u << layer)); };
  const Mat4 vp = camera_viewproj(cam, viewport.width(), viewport.height());
  const float g = std::clamp(std::isfinite(grow) ? grow : 0.0f, 0.0f, 64.0f);
  auto px = [](float ndc, int from, int size) {
    // For a viewport from 100 and 800 wide, 0 maps to 500. Clamping to 2 either way keeps huge
    // values from points near the camera plane within int range, while still half a viewport
    // outside.
    return static_cast<float>(from) + (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * static_cast<float>(size);
  };
  auto take = [&](const WorldBox& box) {
    float a, b, c, d;
    if (box.empty() || !project(vp, box, a, b, c, d)) return;
    // To pixels, grown, cut to the viewport.
    PixelRect r;
    r.x0 = std::max(viewport.x0, static_cast<int>(std::floor(px(a, viewport.x0, viewport.width()) - g)));
    r.y0 = std::max(viewport.y0, static_cast<int>(std::floor(px(b, viewport.y0, viewport.height()) - g)));
    r.x1 = std::min(viewport.x1, static_cast<int>(std::ceil(px(c, viewport.x0, viewport.width()) + g)));
    r.y1 = std::min(viewport.y1, static_cast<int>(std::ceil(px(d, viewport.y0, viewport.height()) + g)));
    if (!r.empty()) out.push_back(r);
  };
  const bool hot = which == Marked::Hot;
  for (const MeshInstance& mi : list.meshes) {
    if (!(hot ? mi.material.emissive : mi.outline) || !mi.mesh || !seen(mi.layer) || !finite(mi.world)) continue;
    WorldBox box;
    box.add(mi.world, mi.mesh->bounds);
    for (const MeshLod& l : mi.lods)
      if (l.mesh) box.add(mi.world, l.mesh->bounds);
    take(box);
  }
  for (const SkinnedInstance& si : list.skinned) {
    if (!(hot ? si.emissive : si.outline) || !si.mesh || !seen(si.layer)) continue;
    // Each vertex is a weighted mean of its bones' placings of it, so it lies inside the
    // box that holds, for each bone, the box of the vertices it moves placed by that bone.
    WorldBox box;
    // Both detail levels go into the same box, so it holds whichever is drawn.
    auto place = [&](const std::shared_ptr<const MeshData>& m) {
      if (si.bones.empty() || !m->skinned()) {
        if (finite(si.world)) box.add(si.world, m->bounds);
        return;
      }
      const std::vector<Bounds>& boxes = bone_boxes.of(m);
      bool every_vertex_known = true;
      for (size_t b = 0; b + 1 < boxes.size(); ++b) {
        if (boxes[b].extents.x < 0) continue;
        if (b < si.bones.size() && finite(si.bones[b])) box.add(si.bones[b], boxes[b]);
        else every_vertex_known = false;
      }
      // An instance may bring fewer bones than its mesh has, or broken ones; the whole mesh at the
      // instance's own placement then stands in for the vertices they move.
      if (!every_vertex_known && finite(si.world)) box.add(si.world, boxes.back());
    };
    place(si.mesh);
    if (si.mesh->far_detail) place(si.mesh->far_detail);
    take(box);
  }
  return out;
}

PixelRect bounding(const std::vector<PixelRect>& rects) {
  if (rects.empty()) return {};
  PixelRect r = rects[0];
  for (const PixelRect& o : rects) r = {std::min(r.x0, o.x0), std::min(r.y0, o.y0), std::max(r.x1, o.x1), std::max(r.y1, o.y1)};
  return r;
}

// Joining two rectangles can make the result touch one already passed, so the search restarts
// after each join. Spans 0-10, 5-20 and 15-30 end as 0-30, while 0-10 and 10-20 stay apart because
// the upper edge is exclusive. Beyond `most`, a single rectangle covers everything.
std::vector<PixelRect> merged(std::vector<PixelRect> rects, size_t most) {
  auto overlap = [](const PixelRect& a, const PixelRect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; };
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; ++i)
      for (size_t j = i + 1; j < rects.size() && !joined; ++j)
        if (overlap(rects[i], rects[j])) {
          rects[i] = bounding({rects[i], rects[j]});
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
        }
  }
  if (rects.size() > most) rects = {bounding(rects)};
  return rects;
}

// Settings that are not finite fall back to a default before clamping, since std::clamp would pass
// a NaN through. Effects that are off leave their regions at the plan's defaults.
PostPlan plan_post(const DrawList& list, const CameraView& cam, const PixelRect& viewport, BoneBoxes& bones) {
  const PostEffects& e = cam.effects;
  PostPlan p;
  p.viewport = viewport;
  p.blur = std::clamp(std::isfinite(e.radial_blur) ? e.radial_blur : 0.0f, 0.0f, 2.0f);
  p.tint = std::clamp(std::isfinite(e.tint_strength) ? e.tint_strength : 0.0f, 0.0f, 1.0f);
  p.thermal = e.thermal;
  // The halo reads the heat 5 pixels away on the diagonals; one more for rounding.
  if (p.thermal) p.hot = merged(marked_regions(list, cam, viewport, Marked::Hot, kHaloReach + 1, bones), 16);
  p.rim_width = std::clamp(std::isfinite(e.outline_width) ? e.outline_width : 2.0f, 1.0f, 16.0f);
  // The rim reaches its width out from an outlined pixel; one more for rounding.
  if (e.outline && e.outline_color.a > 0) p.rim = bounding(marked_regions(list, cam, viewport, Marked::Outlined, p.rim_width + 1, bones));
  return p;
}

}  // namespace tl
