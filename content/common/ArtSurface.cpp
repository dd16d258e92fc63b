/*
 * Turns a set of soft shapes and tubes into one skinned, vertex-coloured mesh within a triangle
 * budget. The shapes are blended into a distance field that is negative inside; it is sampled on a
 * grid, each cell the surface crosses gets one vertex, and each grid edge that changes sign joins
 * four of those vertices into a quad. The cell size is chosen first from a coarse trial and then
 * enlarged while there are too many triangles. Tubes are not part of the field: they are built
 * ring by ring and appended. Each vertex also gets a colour and up to four bone weights.
 */
#include "content/common/ArtSurface.h"

#include <algorithm>
#include <cmath>

namespace art {

using tl::Vec3;

namespace {

// Marks a place that no shape has reached yet. The first distance to arrive replaces it outright
// and is not blended with it.
constexpr float kFar = 1e3f;

float smooth_min(float a, float b, float k) {
  // Distances that differ by k or more give the plain minimum. Closer ones dip below it, which
  // fills the crease between two shapes: 0.1 and 0.1 with a k of 0.4 give 0, so the surface bulges
  // out to that point.
  if (k <= 0) return std::min(a, b);
  float h = std::max(k - std::fabs(a - b), 0.0f) / k;
  return std::min(a, b) - h * h * k * 0.25f;
}

// A capsule whose radius runs from ra at a to rb at b, rounded at both ends.
float round_cone(Vec3 p, Vec3 a, Vec3 b, float r1, float r2) {
  Vec3 ba = b - a;
  float l2 = tl::dot(ba, ba);
  // Ends that coincide leave no axis to measure along, so the shape is a sphere of the larger
  // radius.
  if (l2 < 1e-10f) return (p - a).length() - std::max(r1, r2);
  float rr = r1 - r2, a2 = l2 - rr * rr, il2 = 1.0f / l2;
  Vec3 pa = p - a;
  float y = tl::dot(pa, ba), z = y - l2;
  // Lengths are kept multiplied by the squared axis length, and il2 takes that out at the end. For
  // an axis from z 0 to 2 with both radii 0.5 and a point at (1, 0, 1), x2 is 16 and the result is
  // 4 * 0.25 - 0.5 = 0.5.
  Vec3 xv = pa * l2 - ba * y;
  float x2 = tl::dot(xv, xv), y2 = y * y * l2, z2 = z * z * l2;
  float k = (rr > 0 ? 1.0f : rr < 0 ? -1.0f : 0.0f) * rr * rr * x2;
  // The two tests choose which part is nearest: the ball at b, then the ball at a, and otherwise
  // the slanted side between them.
  if ((z > 0 ? 1.0f : -1.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - r2;
  if ((y > 0 ? 1.0f : -1.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - r1;
  return (std::sqrt(std::max(x2 * a2 * il2, 0.0f)) + y * rr) * il2 - r1;
}

float ellipsoid(Vec3 p, const SoftShape& s) {
  Vec3 q = s.rotation.inverse() * (p - s.a);
  Vec3 r = s.radii;
  float k0 = Vec3{q.x / r.x, q.y / r.y, q.z / r.z}.length();
  float k1 = Vec3{q.x / (r.x * r.x), q.y / (r.y * r.y), q.z / (r.z * r.z)}.length();
  // At the very centre the formula would divide by zero, so the smallest radius is used as the
  // depth.
  if (k1 < 1e-12f) return -std::min({r.x, r.y, r.z});
  return k0 * (k0 - 1.0f) / k1;
}

float shape_distance(const SoftShape& s, Vec3 p) {
  return s.kind == SoftShape::Ellipsoid ? ellipsoid(p, s) : round_cone(p, s.a, s.b, s.ra, s.rb);
}

// Tells how far along the shape a point lies, for the colour function: 0 at a and 1 at b, or from
// back to front along an ellipsoid's own z with 0.5 in the middle. Points beyond the ends are
// clamped.
float shape_along(const SoftShape& s, Vec3 p) {
  if (s.kind == SoftShape::Ellipsoid) {
    Vec3 q = s.rotation.inverse() * (p - s.a);
    return std::clamp(0.5f + 0.5f * q.z / std::max(s.radii.z, 1e-6f), 0.0f, 1.0f);
  }
  Vec3 ba = s.b - s.a;
  float l2 = tl::dot(ba, ba);
  return l2 < 1e-10f ? 0.0f : std::clamp(tl::dot(p - s.a, ba) / l2, 0.0f, 1.0f);
}

void shape_box(const SoftShape& s, Vec3& lo, Vec3& hi) {
  if (s.kind == SoftShape::Ellipsoid) {
    // The largest radius in each direction makes a box that holds the ellipsoid however it is
    // turned.
    float r = std::max({s.radii.x, s.radii.y, s.radii.z});
    lo = s.a - Vec3{r, r, r};
    hi = s.a + Vec3{r, r, r};
    return;
  }
  float r = std::max(s.ra, s.rb);
  lo = Vec3{std::min(s.a.x, s.b.x) - r, std::min(s.a.y, s.b.y) - r, std::min(s.a.z, s.b.z) - r};
  hi = Vec3{std::max(s.a.x, s.b.x) + r, std::max(s.a.y, s.b.y) + r, std::max(s.a.z, s.b.z) + r};
}

struct Grid {
  Vec3 origin;
  float h = 0;
  int nx = 0, ny = 0, nz = 0;  // cells; points are one more along each axis
  std::vector<float> f;
  // x runs fastest, then y, then z. With nx 4 and ny 3, point (1, 2, 1) is at (1 * 4 + 2) * 5 + 1
  // = 31.
  size_t at(int i, int j, int k) const {
    return (static_cast<size_t>(k) * static_cast<size_t>(ny + 1) + static_cast<size_t>(j)) * static_cast<size_t>(nx + 1) +
           static_cast<size_t>(i);
  }
  Vec3 point(int i, int j, int k) const {
    return origin + Vec3{static_cast<float>(i) * h, static_cast<float>(j) * h, static_cast<float>(k) * h};
  }
};

// Shapes thinner than the grid would fall through it: every shape keeps at least a cell.
std::vector<SoftShape> thickened(const std::vector<SoftShape>& shapes, float h) {
  // Works on a copy, so another cell size can start again from the true radii. With h at 0.1 no
  // radius stays below 0.085.
  std::vector<SoftShape> out = shapes;
  float least = 0.85f * h;
  for (SoftShape& s : out) {
    s.ra = std::max(s.ra, least);
    s.rb = std::max(s.rb, least);
    s.radii = {std::max(s.radii.x, least), std::max(s.radii.y, least), std::max(s.radii.z, least)};
  }
  return out;
}

Grid sample(const std::vector<SoftShape>& shapes, Vec3 lo, Vec3 hi, float h) {
  Grid g;
  g.h = h;
  // Two spare cells on each side give the surface room, since no quads are made at the grid's
  // border. A size of 1 with h at 0.25 gives 4 + 4 = 8 cells.
  g.origin = lo - Vec3{2 * h, 2 * h, 2 * h};
  Vec3 size = hi - lo;
  g.nx = static_cast<int>(std::ceil(size.x / h)) + 4;
  g.ny = static_cast<int>(std::ceil(size.y / h)) + 4;
  g.nz = static_cast<int>(std::ceil(size.z / h)) + 4;
  g.f.assign(static_cast<size_t>(g.nx + 1) * static_cast<size_t>(g.ny + 1) * static_cast<size_t>(g.nz + 1), kFar);
  for (const SoftShape& s : shapes) {
    Vec3 a, b;
    shape_box(s, a, b);
    // Shapes are evaluated just near their own box. Farther from a shape than its blend, the zero
    // surface is not changed by it, so skipping those points saves work without moving the
    // surface.
    float pad = s.blend + 2 * h;
    auto cell = [&](float v, float o, int n) { return std::clamp(static_cast<int>(std::floor((v - o) / h)), 0, n); };
    int i0 = cell(a.x - pad, g.origin.x, g.nx), i1 = cell(b.x + pad, g.origin.x, g.nx) + 1;
    int j0 = cell(a.y - pad, g.origin.y, g.ny), j1 = cell(b.y + pad, g.origin.y, g.ny) + 1;
    int k0 = cell(a.z - pad, g.origin.z, g.nz), k1 = cell(b.z + pad, g.origin.z, g.nz) + 1;
    for (int k = k0; k <= std::min(k1, g.nz); ++k)
      for (int j = j0; j <= std::min(j1, g.ny); ++j)
        for (int i = i0; i <= std::min(i1, g.nx); ++i) {
          float& v = g.f[g.at(i, j, k)];
          float d = shape_distance(s, g.point(i, j, k));
          // Each shape blends into the result so far with its own blend, so the order of the
          // shapes matters. It must stay the same as in surface_field, which later moves the
          // vertices.
          v = v >= kFar ? d : smooth_min(v, d, s.blend);
        }
  }
  return g;
}

// Sign changes on edges whose four surrounding cells exist: each makes one quad.
int count_quads(const Grid& g) {
  // Walks the same edges as the quad loops in mesh_grid, so the count tells the triangles in
  // advance, two for each quad. It starts at 1 because a quad also needs the cells one step back.
  int n = 0;
  for (int k = 1; k < g.nz; ++k)
    for (int j = 1; j < g.ny; ++j)
      for (int i = 1; i < g.nx; ++i) {
        bool in = g.f[g.at(i, j, k)] < 0;
        if (in != (g.f[g.at(i + 1, j, k)] < 0)) ++n;
        if (in != (g.f[g.at(i, j + 1, k)] < 0)) ++n;
        if (in != (g.f[g.at(i, j, k + 1)] < 0)) ++n;
      }
  return n;
}

struct Nearest {
  int shape = 0;
  float d = kFar;
};

// Compares the separate shapes without blending; on a tie the earlier one stays. With nothing
// nearer than kFar the answer is shape 0.
Nearest nearest_shape(const std::vector<SoftShape>& shapes, Vec3 p) {
  Nearest n;
  for (size_t s = 0; s < shapes.size(); ++s) {
    float d = shape_distance(shapes[s], p);
    if (d < n.d) n = {static_cast<int>(s), d};
  }
  return n;
}

// Up to four bones, nearest first, weighted by how much nearer each bone's own shapes are.
void bone_weights(const std::vector<SoftShape>& shapes, int bones, Vec3 p, float h, std::array<uint8_t, 4>& idx,
                  std::array<float, 4>& w) {
  // Each bone keeps the distance to its nearest shape and a fade width taken from that same shape.
  // There must be at least one bone, and bone numbers must fit in 8 bits.
  std::vector<float> dist(static_cast<size_t>(bones), kFar), soft(static_cast<size_t>(bones), h);
  for (const SoftShape& s : shapes) {
    // Shapes without a valid bone still form the surface but pull on no bone.
    if (s.bone < 0 || s.bone >= bones) continue;
    float d = shape_distance(s, p);
    auto b = static_cast<size_t>(s.bone);
    if (d < dist[b]) {
      dist[b] = d;
      soft[b] = std::max(0.35f * s.blend, 0.5f * h);
    }
  }
  float best = *std::min_element(dist.begin(), dist.end());
  std::vector<std::pair<float, int>> ranked;
  for (int b = 0; b < bones; ++b) {
    if (dist[static_cast<size_t>(b)] >= kFar) continue;
    // The nearest bone scores 1 and the others fall off with their extra distance. One that is
    // 0.07 farther with a fade width of 0.07 scores about 0.37, which gives weights of 0.73 and
    // 0.27.
    float x = std::exp(-(dist[static_cast<size_t>(b)] - best) / soft[static_cast<size_t>(b)]);
    ranked.push_back({x, b});
  }
  std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
  idx = {0, 0, 0, 0};
  w = {0, 0, 0, 0};
  float sum = 0;
  for (size_t i = 0; i < ranked.size() && i < 4; ++i) {
    if (ranked[i].first < 0.05f * ranked[0].first) break;  // a trace weight would tie the vertex to a far bone
    idx[i] = static_cast<uint8_t>(ranked[i].second);
    w[i] = ranked[i].first;
    sum += w[i];
  }
  for (float& x : w) x = sum > 0 ? x / sum : 0;
  // With no bone to follow, the vertex is tied fully to bone 0, so its weights still add up to 1.
  if (sum <= 0) w[0] = 1;
}

// Takes the difference of the field on both sides of the point along each axis. The field grows
// outward, so the result points out of the body and serves as normal once normalized.
Vec3 gradient(const std::vector<SoftShape>& shapes, Vec3 p, float e) {
  auto f = [&](Vec3 q) { return surface_field(shapes, q); };
  return Vec3{f(p + Vec3{e, 0, 0}) - f(p - Vec3{e, 0, 0}), f(p + Vec3{0, e, 0}) - f(p - Vec3{0, e, 0}),
              f(p + Vec3{0, 0, e}) - f(p - Vec3{0, 0, e})} *
         (0.5f / e);
}

void mesh_grid(const Grid& g, const std::vector<SoftShape>& shapes, int bones, const SurfaceColor& color, tl::MeshData& m) {
  const float h = g.h;
  // Maps a cell to its vertex, with -1 where the surface does not pass through. The quad loops
  // below need it complete, so all vertices are made first.
  std::vector<int> vert(static_cast<size_t>(g.nx) * static_cast<size_t>(g.ny) * static_cast<size_t>(g.nz), -1);
  auto cell_at = [&](int i, int j, int k) {
    return (static_cast<size_t>(k) * static_cast<size_t>(g.ny) + static_cast<size_t>(j)) * static_cast<size_t>(g.nx) + static_cast<size_t>(i);
  };
  // Bit 0 of a corner's number is its x step, bit 1 its y step and bit 2 its z step. Each pair
  // differs in one bit and so is an edge of the cell: four along x, four along y, four along z.
  static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int k = 0; k < g.nz; ++k)
    for (int j = 0; j < g.ny; ++j)
      for (int i = 0; i < g.nx; ++i) {
        float v[8];
        Vec3 p[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          int di = c & 1, dj = (c >> 1) & 1, dk = (c >> 2) & 1;
          v[c] = g.f[g.at(i + di, j + dj, k + dk)];
          p[c] = g.point(i + di, j + dj, k + dk);
          inside += v[c] < 0 ? 1 : 0;
        }
        if (inside == 0 || inside == 8) continue;
        Vec3 sum{};
        int n = 0;
        for (auto& e : kEdges) {
          float a = v[e[0]], b = v[e[1]];
          if ((a < 0) == (b < 0)) continue;
          // Finds the zero between the two ends by a straight line: -0.1 and 0.3 give 0.25, a
          // quarter of the way along.
          float t = a / (a - b);
          sum = sum + p[e[0]] + (p[e[1]] - p[e[0]]) * t;
          ++n;
        }
        // A cell with corners on both sides has at least one crossed edge, so n is not zero.
        Vec3 q = sum * (1.0f / static_cast<float>(n));
        // Onto the surface itself, but never out of the cell: neighbours stay in order.
        Vec3 lo = p[0] - Vec3{0.25f * h, 0.25f * h, 0.25f * h}, hi = p[7] + Vec3{0.25f * h, 0.25f * h, 0.25f * h};
        for (int it = 0; it < 2; ++it) {
          Vec3 gr = gradient(shapes, q, 0.2f * h);
          float g2 = gr.sqr_length();
          if (g2 < 1e-12f) break;
          // Moves along the gradient by the distance still missing, twice at most. A nearly flat
          // gradient ends the loop above, as the division would throw the point far off.
          q = q - gr * (surface_field(shapes, q) / g2);
          q = {std::clamp(q.x, lo.x, hi.x), std::clamp(q.y, lo.y, hi.y), std::clamp(q.z, lo.z, hi.z)};
        }
        // Read before the push below, so it is the index of the vertex about to be added.
        vert[cell_at(i, j, k)] = static_cast<int>(m.positions.size());
        Vec3 nrm = gradient(shapes, q, 0.3f * h).normalized();
        m.positions.push_back(q);
        m.normals.push_back(nrm);
        // Colour details come from one shape, the nearest by its own distance, even where several
        // blend together.
        Nearest near = nearest_shape(shapes, q);
        const SoftShape& s = shapes[static_cast<size_t>(near.shape)];
        m.colors.push_back(color ? color({q, nrm, s.part, s.bone, shape_along(s, q)}) : tl::Color::white());
        m.uvs.push_back({q.x, q.z});
        std::array<uint8_t, 4> bi;
        std::array<float, 4> bw;
        bone_weights(shapes, bones, q, h, bi, bw);
        m.bone_indices.push_back(bi);
        m.bone_weights.push_back(bw);
      }
  // Each sign change on a grid edge joins the four cells around it; the quad faces out of
  // the inside end. Axes (u, v) with u x v along the edge keep the winding outward.
  auto quad = [&](int c0, int c1, int c2, int c3, bool flip) {
    if (c0 < 0 || c1 < 0 || c2 < 0 || c3 < 0) return;
    // Swapping these two reverses the winding and leaves the corners opposite each other where
    // they were.
    if (flip) std::swap(c1, c3);
    auto u = [](int x) { return static_cast<uint32_t>(x); };
    // Cuts the quad along its shorter diagonal, which avoids long thin triangles.
    float d02 = (m.positions[u(c0)] - m.positions[u(c2)]).sqr_length();
    float d13 = (m.positions[u(c1)] - m.positions[u(c3)]).sqr_length();
    if (d02 <= d13) m.indices.insert(m.indices.end(), {u(c0), u(c1), u(c2), u(c0), u(c2), u(c3)});
    else m.indices.insert(m.indices.end(), {u(c0), u(c1), u(c3), u(c1), u(c2), u(c3)});
  };
  for (int k = 1; k < g.nz; ++k)
    for (int j = 1; j < g.ny; ++j)
      for (int i = 1; i < g.nx; ++i) {
        // The quad is flipped when the near end of the edge is outside, because the surface then
        // faces back toward that end.
        bool in = g.f[g.at(i, j, k)] < 0;
        if (in != (g.f[g.at(i + 1, j, k)] < 0))  // x edge: u = y, v = z
          quad(vert[cell_at(i, j - 1, k - 1)], vert[cell_at(i, j, k - 1)], vert[cell_at(i, j, k)], vert[cell_at(i, j - 1, k)], !in);
        if (in != (g.f[g.at(i, j + 1, k)] < 0))  // y edge: u = z, v = x
          quad(vert[cell_at(i - 1, j, k - 1)], vert[cell_at(i - 1, j, k)], vert[cell_at(i, j, k)], vert[cell_at(i, j, k - 1)], !in);
        if (in != (g.f[g.at(i, j, k + 1)] < 0))  // z edge: u = x, v = y
          quad(vert[cell_at(i - 1, j - 1, k)], vert[cell_at(i, j - 1, k)], vert[cell_at(i, j, k)], vert[cell_at(i - 1, j, k)], !in);
      }
}

int tube_triangles(const Tube& t) {
  int n = static_cast<int>(t.points.size());
  // Two triangles for each side between neighbouring rings, plus one for each side at both ends: 4
  // points and 6 sides give 36 + 12 = 48.
  return n < 2 ? 0 : (n - 1) * t.sides * 2 + 2 * t.sides;
}

// Lays down the rings in order, joins them, closes both ends with a pole and then works out the
// normals. The ring vertices must come first and without gaps, because their indices are computed
// from ring and side.
void mesh_tube(const Tube& t, const SurfaceColor& color, tl::MeshData& m) {
  size_t n = t.points.size();
  if (n < 2) return;
  int sides = std::max(t.sides, 3);
  auto base = static_cast<uint32_t>(m.positions.size());
  // Remembers where this tube's triangles begin, so the pass over the normals leaves the rest of
  // the mesh alone.
  size_t first_index = m.indices.size();
  auto weights = [&](size_t i, std::array<uint8_t, 4>& bi, std::array<float, 4>& bw) {
    bi = {static_cast<uint8_t>(t.bones[i]), 0, 0, 0};
    bw = {1, 0, 0, 0};
    // With bones 3, 3, 4 the third ring follows 4 and 3 by half each, and the first two follow 3
    // alone.
    if (i > 0 && t.bones[i - 1] != t.bones[i]) {  // the joint ring bends half with each bone
      bi[1] = static_cast<uint8_t>(t.bones[i - 1]);
      bw = {0.5f, 0.5f, 0, 0};
    }
  };
  auto push = [&](Vec3 p, Vec3 nrm, size_t i, float along) {
    m.positions.push_back(p);
    m.normals.push_back(nrm);
    m.colors.push_back(color ? color({p, nrm, t.part, t.bones[i], along}) : tl::Color::white());
    m.uvs.push_back({p.x, p.z});
    std::array<uint8_t, 4> bi;
    std::array<float, 4> bw;
    weights(i, bi, bw);
    m.bone_indices.push_back(bi);
    m.bone_weights.push_back(bw);
  };
  Vec3 tangent0{}, tangent1{};
  for (size_t i = 0; i < n; ++i) {
    // The direction at a ring runs from the point before to the point after; the end rings use the
    // one neighbour they have.
    Vec3 tan = (t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0]).normalized();
    if (i == 0) tangent0 = tan;
    if (i == n - 1) tangent1 = tan;
    Vec3 side = tl::cross(t.up, tan);
    // A tube running along its own up vector gives no sideways direction, so the x axis stands in
    // for up.
    if (side.sqr_length() < 1e-6f) side = tl::cross(Vec3{1, 0, 0}, tan);
    side = side.normalized();
    Vec3 up = tl::cross(tan, side);
    // The lower limit keeps the divisions by width and height in the ring's normal finite when a
    // tube tapers to nothing.
    float w = std::max(t.width[i], 1e-4f), hgt = std::max(t.height[i], 1e-4f);
    float along = static_cast<float>(i) / static_cast<float>(n - 1);
    for (int s = 0; s < sides; ++s) {
      float a = 2 * tl::kPi * static_cast<float>(s) / static_cast<float>(sides);
      float c = std::cos(a), sn = std::sin(a);
      push(t.points[i] + side * (c * w) + up * (sn * hgt), (side * (c / w) + up * (sn / hgt)).normalized(), i, along);
    }
  }
  // Wraps the side number, so the last side joins the first without a second set of vertices.
  auto ring = [&](size_t i, int s) { return base + static_cast<uint32_t>(i * static_cast<size_t>(sides) + static_cast<size_t>((s + sides) % sides)); };
  for (size_t i = 0; i + 1 < n; ++i)
    for (int s = 0; s < sides; ++s)
      m.indices.insert(m.indices.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s + 1), ring(i, s), ring(i + 1, s + 1), ring(i + 1, s)});
  // Rounded ends: a pole most of a radius beyond each end ring.
  auto pole = [&](size_t i, Vec3 dir) {
    // For a width and height of 0.1 the pole lies 0.08 beyond the ring. A flat end puts it in the
    // plane of the last ring.
    float r = i == n - 1 && t.flat_end ? 0.0f : 0.4f * (t.width[i] + t.height[i]);
    push(t.points[i] + dir * r, dir, i, i == 0 ? 0.0f : 1.0f);
    return static_cast<uint32_t>(m.positions.size() - 1);
  };
  uint32_t p0 = pole(0, tangent0 * -1.0f);
  // The first end looks backward, so its triangles run the other way round from those of the last
  // end.
  for (int s = 0; s < sides; ++s) m.indices.insert(m.indices.end(), {ring(0, s), p0, ring(0, s + 1)});
  uint32_t p1 = pole(n - 1, tangent1);
  for (int s = 0; s < sides; ++s) m.indices.insert(m.indices.end(), {ring(n - 1, s), ring(n - 1, s + 1), p1});
  // Normals from the tube's own faces, area-weighted: flat rings (ears, palms) and sharp
  // tips shade as they are built, not as an ideal ellipse would.
  std::vector<Vec3> sum(m.positions.size() - base);
  for (size_t k = first_index; k + 2 < m.indices.size(); k += 3) {
    uint32_t a = m.indices[k], b = m.indices[k + 1], c = m.indices[k + 2];
    // The length of this product is twice the triangle's area, so adding it without normalizing is
    // what makes larger faces count for more.
    Vec3 f = tl::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    for (uint32_t v : {a, b, c}) sum[v - base] = sum[v - base] + f;
  }
  for (size_t v = 0; v < sum.size(); ++v)
    if (sum[v].sqr_length() > 1e-20f) m.normals[base + v] = sum[v].normalized();
}

}  // namespace

float surface_field(const std::vector<SoftShape>& shapes, Vec3 p) {
  // The same blend as on the grid, but at any point and over all shapes. Without shapes the result
  // is kFar, which means outside.
  float v = kFar;
  for (const SoftShape& s : shapes) {
    float d = shape_distance(s, p);
    v = v >= kFar ? d : smooth_min(v, d, s.blend);
  }
  return v;
}

tl::MeshData build_surface(const SurfaceBuild& build, const SurfaceColor& color) {
  tl::MeshData m;
  int tube_tris = 0;
  for (const Tube& t : build.tubes) tube_tris += tube_triangles(t);
  // Tubes have a fixed cost and are paid first; the body gets the rest, but at least 64 triangles.
  // A budget of 1000 with three tubes of 48 leaves 856.
  int budget = std::max(build.triangle_budget - tube_tris, 64);
  if (!build.shapes.empty()) {
    Vec3 lo, hi;
    shape_box(build.shapes[0], lo, hi);
    for (const SoftShape& s : build.shapes) {
      Vec3 a, b;
      shape_box(s, a, b);
      lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
      hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    // A coarse look says how fine the grid may be; then coarsen until the budget holds.
    float h = std::max((hi - lo).length() / 24.0f, build.min_cell);
    std::vector<SoftShape> shapes = thickened(build.shapes, h);
    int quads = count_quads(sample(shapes, lo, hi, h));
    // Quads grow with the inverse square of the cell size, so the root of the ratio gives the new
    // size. 2000 quads make 4000 triangles; against a budget of 1000 that doubles h, with 3
    // percent to spare. A trial under budget makes the grid finer, down to min_cell.
    h = std::max(h * std::sqrt(2.0f * static_cast<float>(quads) / static_cast<float>(budget)) * 1.03f, build.min_cell);
    Grid g;
    // Stops at the first grid that fits, and after eight tries the last one is used as it is.
    // Shapes and grid are renewed together, because mesh_grid needs both from the same cell size.
    for (int attempt = 0; attempt < 8; ++attempt) {
      shapes = thickened(build.shapes, h);
      g = sample(shapes, lo, hi, h);
      quads = count_quads(g);
      if (2 * quads <= budget) break;
      h *= std::sqrt(2.0f * static_cast<float>(quads) / static_cast<float>(budget)) * 1.01f;
    }
    mesh_grid(g, shapes, build.bone_count, color, m);
  }
  // Tubes follow the body in the same arrays, with their indices offset by the vertices already
  // there.
  for (const Tube& t : build.tubes) mesh_tube(t, color, m);
  // Bounds are taken last, so they cover the tubes too.
  m.recompute_bounds();
  m.version = 1;
  return m;
}

}  // namespace art
