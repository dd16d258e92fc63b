/*
 * Bakes triangles and oriented boxes into a tiled navigation mesh with Recast and Detour. bake
 * validates its input, gathers everything into one Soup, sorts triangles and box outlines into a
 * TileJob per grid cell, and lets several threads run build_tile on them. The threads only read
 * the soup and settings, and each result goes to its own TileOut slot, so an atomic job counter is
 * all they need to coordinate. After they are joined, the calling thread adds the tiles in grid
 * order and finishes the mesh. load_or_bake skips all this when cached bytes carry the same input
 * hash.
 */
#include "platform/nav/NavMeshBuilder.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/nav/NavMeshImpl.h"

namespace tl {

using namespace nav_detail;

namespace {

// Part of input_hash, so raising it makes load_or_bake reject older caches and bake afresh.
constexpr uint32_t kBakeVersion = 1;  // bump when the bake changes what it makes
// Allows 16384 tiles, the same ceiling NavMesh::load accepts, so a bake at the limit can still be
// loaded.
constexpr int kMaxTileBits = 14;      // leaves 8 bits of polygon index and 10 of salt
constexpr int kVertsPerPoly = 6;

// Shared by all tiles; build_tile copies cfg and fills in its own bounds. tile_world is a whole
// number of cells, so it can differ slightly from the requested tile size.
struct Settings {
  rcConfig cfg{};
  float tile_world = 0;
};

struct BoxFootprint {
  std::vector<float> hull;  // x, y, z per corner of the convex outline on the ground plane
  float hmin = 0, hmax = 0;
};

// Everything rasterised: the caller's triangles first, then the boxes' triangles, so that in
// any cell a box span lands on top of the ground already there.
struct Soup {
  std::vector<float> verts;
  std::vector<int> tris;
  // One entry per triangle, parallel to tris taken in threes.
  std::vector<unsigned char> areas;
  std::vector<BoxFootprint> boxes;
  // Starts inside out so that the first point given to grow sets both ends.
  float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

// Keeps only the error messages, joined with semicolons, for build_tile to quote. Each tile makes
// its own, so threads never append to the same string.
class BakeContext : public rcContext {
 public:
  BakeContext() : rcContext(true) { enableTimer(false); }
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, len);
  }
};

struct HfDeleter { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct ChfDeleter { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct CsetDeleter { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PmeshDeleter { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DmeshDeleter { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
// Tile data comes from Detour's allocator and must go back through dtFree, not delete.
struct DtDataDeleter { void operator()(unsigned char* p) const { dtFree(p); } };
using TileData = std::unique_ptr<unsigned char, DtDataDeleter>;

bool positive(float v) { return std::isfinite(v) && v > 0; }
bool non_negative(float v) { return std::isfinite(v) && v >= 0; }

// Returns the first problem found, or an empty string when there is none. Cell size is checked
// before tile size because the latter is divided by it.
std::string check_settings(const NavBuildSettings& s) {
  if (!positive(s.cell_size)) return "cell size must be positive";
  if (!positive(s.cell_height)) return "cell height must be positive";
  if (!non_negative(s.agent_radius)) return "agent radius must not be negative";
  if (!positive(s.agent_height)) return "agent height must be positive";
  if (!non_negative(s.agent_max_climb)) return "agent climb must not be negative";
  if (!non_negative(s.agent_max_slope) || s.agent_max_slope >= 90) return "agent slope must be in 0..90 degrees";
  // The limit is in cells: with a cell of 0.25, the tile size may run from 4 to 1024.
  if (!std::isfinite(s.tile_size) || s.tile_size / s.cell_size < 16 || s.tile_size / s.cell_size > 4096)
    return "tile size must be 16 to 4096 cells";
  if (!non_negative(s.region_min_size) || !non_negative(s.region_merge_size) || !non_negative(s.edge_max_length) ||
      !non_negative(s.edge_max_error) || !non_negative(s.detail_sample_distance) ||
      !non_negative(s.detail_sample_max_error))
    return "region, edge and detail settings must not be negative";
  if (s.threads < 0) return "thread count must not be negative";
  return {};
}

// make_soup casts counts to int and follows indices without checks, so both are settled here
// first. Returns an empty string when the geometry can be baked.
std::string check_geometry(const NavGeometry& g) {
  if (g.indices.size() % 3 != 0) return "index count " + std::to_string(g.indices.size()) + " is not a multiple of 3";
  if (g.indices.empty() && g.boxes.empty()) return "no geometry to bake";
  if (g.vertices.size() > size_t(INT32_MAX / 3) || g.indices.size() > size_t(INT32_MAX))
    return "geometry too large";
  for (size_t i = 0; i < g.vertices.size(); ++i)
    if (!bounded(g.vertices[i]))
      return "vertex " + std::to_string(i) + (finite(g.vertices[i]) ? " is over 100 km out" : " is not finite");
  for (size_t i = 0; i < g.indices.size(); ++i)
    if (g.indices[i] >= g.vertices.size())
      return "index " + std::to_string(i) + " refers to vertex " + std::to_string(g.indices[i]) + " of " +
             std::to_string(g.vertices.size());
  for (size_t i = 0; i < g.boxes.size(); ++i) {
    const NavBox& b = g.boxes[i];
    const Quat& q = b.rotation;
    // A quaternion of almost no length cannot be normalised, which make_soup does to each one.
    const bool rot_ok = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
                        (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) > 1e-6f;
    if (!bounded(b.center) || !bounded(b.half_extents) || b.half_extents.x < 0 || b.half_extents.y < 0 ||
        b.half_extents.z < 0 || !rot_ok)
      return "box " + std::to_string(i) + " has a bad centre, size or rotation";
  }
  return {};
}

// Convex outline of points on the ground plane (monotone chain).
std::vector<Vec3> ground_hull(std::vector<Vec3> p) {
  // The chain needs the points ordered by x, with ties broken by z.
  std::sort(p.begin(), p.end(), [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  // Positive for a turn to one side, zero for points in line. Popping on <= 0 drops collinear and
  // repeated points too, so the eight corners of an upright box leave four.
  auto turn = [](Vec3 o, Vec3 a, Vec3 b) { return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x); };
  std::vector<Vec3> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && turn(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // Second pass, back along the other side. t keeps it from popping points of the first pass.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && turn(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The second pass ends on the starting point again, so the last entry is dropped.
  h.resize(k > 1 ? k - 1 : k);
  return h;
}

void grow(Soup& s, const float* v) {
  for (int k = 0; k < 3; ++k) {
    s.bmin[k] = std::min(s.bmin[k], v[k]);
    s.bmax[k] = std::max(s.bmax[k], v[k]);
  }
}

// The caller's vertices go in first and unchanged, so the caller's indices stay valid; box corners
// follow and are addressed from base.
Soup make_soup(const NavGeometry& g, const NavBuildSettings& s) {
  Soup soup;
  soup.verts.reserve(3 * (g.vertices.size() + 8 * g.boxes.size()));
  for (const Vec3& v : g.vertices) {
    soup.verts.insert(soup.verts.end(), {v.x, v.y, v.z});
  }
  const float walkable_cos = std::cos(s.agent_max_slope * kDeg2Rad);
  const size_t ntris = g.indices.size() / 3;
  soup.tris.reserve(3 * (ntris + 12 * g.boxes.size()));
  soup.areas.reserve(ntris + 12 * g.boxes.size());
  for (size_t t = 0; t < ntris; ++t) {
    const Vec3 a = g.vertices[g.indices[3 * t]], b = g.vertices[g.indices[3 * t + 1]],
               c = g.vertices[g.indices[3 * t + 2]];
    const Vec3 n = cross(b - a, c - a);
    const float len = n.length();
    // Walkable means the unit normal points up more steeply than the slope limit: at 45 degrees
    // n.y must exceed about 0.707. Winding matters, since a floor wound the other way has a
    // negative n.y. The len test keeps zero-area triangles from dividing by zero.
    soup.areas.push_back(len > 0 && n.y / len > walkable_cos ? RC_WALKABLE_AREA : RC_NULL_AREA);
    for (int k = 0; k < 3; ++k) {
      soup.tris.push_back(static_cast<int>(g.indices[3 * t + k]));
      // Only vertices that a triangle uses widen the bounds, so stray ones do not enlarge the tile
      // grid.
      grow(soup, &g.vertices[g.indices[3 * t + k]].x);
    }
  }
  // Indices follow the corner numbering of the loop below, where bit 4 picks the x side, bit 2 the
  // y side and bit 1 the z side. Corner 5 is thus +x, -y, +z, and the first two triangles form the
  // -x face.
  static constexpr int kBoxTris[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  for (const NavBox& b : g.boxes) {
    const Quat q = b.rotation.normalized();
    const int base = static_cast<int>(soup.verts.size() / 3);
    std::vector<Vec3> corners;
    BoxFootprint fp;
    fp.hmin = FLT_MAX;
    fp.hmax = -FLT_MAX;
    for (int i = 0; i < 8; ++i) {
      const Vec3 local{(i & 4 ? 1.0f : -1.0f) * b.half_extents.x, (i & 2 ? 1.0f : -1.0f) * b.half_extents.y,
                       (i & 1 ? 1.0f : -1.0f) * b.half_extents.z};
      const Vec3 c = b.center + q * local;
      corners.push_back(c);
      soup.verts.insert(soup.verts.end(), {c.x, c.y, c.z});
      grow(soup, &c.x);
      fp.hmin = std::min(fp.hmin, c.y);
      fp.hmax = std::max(fp.hmax, c.y);
    }
    for (const auto& t : kBoxTris) {
      soup.tris.insert(soup.tris.end(), {base + t[0], base + t[1], base + t[2]});
      // Boxes are obstacles only, so even a flat top is not ground to walk on.
      soup.areas.push_back(RC_NULL_AREA);
    }
    for (const Vec3& c : ground_hull(corners)) fp.hull.insert(fp.hull.end(), {c.x, fp.hmin, c.z});
    soup.boxes.push_back(std::move(fp));
  }
  return soup;
}

struct TileJob {
  int tx = 0, ty = 0;
  std::vector<int> tris;   // into Soup::tris / 3, ascending
  std::vector<int> boxes;  // into Soup::boxes
};

// Three outcomes: an error, tile data, or neither, which means the tile has no walkable surface
// and is no failure.
struct TileOut {
  TileData data;
  int size = 0;
  std::string error;
};

// Runs on several threads at once, so it must only read its arguments and keep its working state
// local.
TileOut build_tile(const Soup& soup, const TileJob& job, const Settings& st, const NavBuildSettings& s) {
  TileOut out;
  BakeContext ctx;
  rcConfig cfg = st.cfg;
  // The tile is built with a margin so that walls and ground just across its edge still shape it.
  // With tiles of 9.6 and a border of 1.8, tile 1 covers 7.8 to 21.0 from the origin.
  const float border = cfg.borderSize * cfg.cs;
  cfg.bmin[0] = soup.bmin[0] + job.tx * st.tile_world - border;
  cfg.bmin[1] = soup.bmin[1];
  cfg.bmin[2] = soup.bmin[2] + job.ty * st.tile_world - border;
  cfg.bmax[0] = soup.bmin[0] + (job.tx + 1) * st.tile_world + border;
  cfg.bmax[1] = soup.bmax[1];
  cfg.bmax[2] = soup.bmin[2] + (job.ty + 1) * st.tile_world + border;

  // Moves out because TileOut holds a unique_ptr and cannot be copied; call it only as the return
  // value.
  auto failed = [&](const char* step) {
    out.error = std::string("tile ") + std::to_string(job.tx) + "," + std::to_string(job.ty) + ": " + step +
                (ctx.errors.empty() ? "" : " (" + ctx.errors + ")");
    return std::move(out);
  };

  std::unique_ptr<rcHeightfield, HfDeleter> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return failed("heightfield");
  // Keep the ascending order: it puts the ground in each column before the boxes.
  for (int t : job.tris) {
    const int* tri = &soup.tris[3 * t];
    if (!rcRasterizeTriangle(&ctx, &soup.verts[3 * tri[0]], &soup.verts[3 * tri[1]], &soup.verts[3 * tri[2]],
                             soup.areas[t], *hf, cfg.walkableClimb))
      return failed("rasterise");
  }
  // This pass can turn spans walkable, while the next two only take walkability away, so it has to
  // come first.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  if (s.filter_ledges) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, ChfDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
    return failed("compact heightfield");
  hf.reset();
  // Rasterised box tops can round a cell above what the outline marks; widen by two cells.
  for (int b : job.boxes) {
    const BoxFootprint& fp = soup.boxes[b];
    // The obstacle filter above may have made a low box top walkable because it is within climbing
    // height of the ground. Marking the box volume again undoes that.
    rcMarkConvexPolyArea(&ctx, fp.hull.data(), static_cast<int>(fp.hull.size() / 3), fp.hmin,
                         fp.hmax + 2 * cfg.ch, RC_NULL_AREA, *chf);
  }
  // Comes after the boxes are marked, so the agent radius is kept clear around them as well as
  // around walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("erode");
  // The monotone method needs no distance field, so none is built beforehand.
  if (!rcBuildRegionsMonotone(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return failed("regions");

  std::unique_ptr<rcContourSet, CsetDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return failed("contours");
  // Returns with neither data nor error, and bake passes over the tile.
  if (cset->nconts == 0) return out;
  std::unique_ptr<rcPolyMesh, PmeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return failed("polygons");
  if (pmesh->npolys == 0) return out;
  std::unique_ptr<rcPolyMeshDetail, DmeshDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    return failed("detail mesh");
  // The detail mesh samples heights from chf, so it could not be released sooner.
  chf.reset();
  cset.reset();

  // The filter set up in Impl::finish accepts only polygons with kWalkFlag; without this step no
  // query would find any.
  for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // World units here, unlike the cell counts of the same names in cfg.
  p.walkableHeight = s.agent_height;
  p.walkableRadius = s.agent_radius;
  p.walkableClimb = s.agent_max_climb;
  p.tileX = job.tx;
  p.tileY = job.ty;
  p.tileLayer = 0;
  // Taken from the polygon mesh and not from cfg, because contour building has already cut the
  // border off.
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return failed("tile data (too many vertices?)");
  // Owned from here on, so no later exit can leak it.
  out.data.reset(data);
  out.size = size;
  return out;
}

// Rounds up to a power of two and returns its exponent: 1 gives 0, 5 gives 3, 16384 gives 14.
int ilog2_ceil(int v) {
  int b = 0;
  while ((1 << b) < v) ++b;
  return b;
}

}  // namespace

// Covers what decides the baked result. The thread count is left out, as it only changes who
// builds which tile. Each array is preceded by its length, so moving data from one list to the
// next alters the hash.
uint64_t NavMeshBuilder::input_hash(const NavGeometry& g, const NavBuildSettings& s) {
  Hasher h;
  h.value(kBakeVersion);
  h.value(DT_NAVMESH_VERSION);
  for (float f : {s.cell_size, s.cell_height, s.agent_radius, s.agent_height, s.agent_max_climb, s.agent_max_slope,
                  s.tile_size, s.region_min_size, s.region_merge_size, s.edge_max_length, s.edge_max_error,
                  s.detail_sample_distance, s.detail_sample_max_error})
    h.value(f);
  h.value(s.filter_ledges);
  h.value(uint64_t(g.vertices.size()));
  h.bytes(g.vertices.data(), g.vertices.size_bytes());
  h.value(uint64_t(g.indices.size()));
  h.bytes(g.indices.data(), g.indices.size_bytes());
  h.value(uint64_t(g.boxes.size()));
  for (const NavBox& b : g.boxes) {
    h.value(b.center);
    h.value(b.half_extents);
    h.value(b.rotation);
  }
  return h.get();
}

NavBakeResult NavMeshBuilder::bake(const NavGeometry& g, const NavBuildSettings& s) {
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertices are handed to Recast as float triples");
  NavBakeResult res;
  // Clears the mesh, so a failed result never carries a partly built one.
  auto fail = [&](const std::string& why) {
    res.mesh = NavMesh();
    res.error = "navmesh bake: " + why;
    return std::move(res);
  };
  std::string why = check_settings(s);
  if (why.empty()) why = check_geometry(g);
  if (!why.empty()) return fail(why);

  try {
    Soup soup = make_soup(g, s);
    Settings st;
    rcConfig& c = st.cfg;
    c.cs = s.cell_size;
    c.ch = s.cell_height;
    c.walkableSlopeAngle = s.agent_max_slope;
    // Rounding leans to the cautious side: height and radius up, climb down. With cells 0.5 high,
    // a height of 1.75 becomes 4 cells and a climb of 0.9 becomes 1.
    c.walkableHeight = static_cast<int>(std::ceil(s.agent_height / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / c.cs));
    c.maxEdgeLen = static_cast<int>(s.edge_max_length / c.cs);
    c.maxSimplificationError = s.edge_max_error;
    // The setting is a side length in cells and Recast wants an area, so 8 becomes 64.
    c.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    c.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    c.maxVertsPerPoly = kVertsPerPoly;
    // Rounded to whole cells: a size of 10 with cells of 0.3 gives 33 cells, a tile of 9.9.
    c.tileSize = static_cast<int>(std::lround(s.tile_size / c.cs));
    // Erosion eats up to the agent radius in from the outer edge; the extra cells keep its effect
    // away from the tile proper.
    c.borderSize = c.walkableRadius + 3;
    c.width = c.tileSize + 2 * c.borderSize;
    c.height = c.tileSize + 2 * c.borderSize;
    // Zero turns height sampling off; any other value is converted from cells to world units.
    c.detailSampleDist = s.detail_sample_distance < 0.9f ? 0 : c.cs * s.detail_sample_distance;
    c.detailSampleMaxError = c.ch * s.detail_sample_max_error;
    st.tile_world = c.tileSize * c.cs;

    // Recast stores span heights in a limited number of bits, so the whole height range has to
    // fit.
    if ((soup.bmax[1] - soup.bmin[1]) / c.ch >= RC_SPAN_MAX_HEIGHT)
      return fail("geometry is too tall for the cell height");
    // At least one tile, even for geometry with no extent along this axis. A width of 25 with
    // tiles of 9.9 needs 3.
    const int tw = std::max(1, static_cast<int>(std::ceil((soup.bmax[0] - soup.bmin[0]) / st.tile_world)));
    const int th = std::max(1, static_cast<int>(std::ceil((soup.bmax[2] - soup.bmin[2]) / st.tile_world)));
    // Multiplied in 64 bits so the product cannot overflow; past this check, tw * th fits an int.
    if (int64_t(tw) * th > (1 << kMaxTileBits))
      return fail("area needs " + std::to_string(int64_t(tw) * th) + " tiles, more than " +
                  std::to_string(1 << kMaxTileBits) + ": use larger tiles");
    // Tile and polygon indices share 22 bits, so more tiles mean fewer polygons in each: 100 tiles
    // take 7 bits and leave 15, or 32768 polygons.
    const int tile_bits = ilog2_ceil(tw * th);
    const int max_polys = 1 << (22 - tile_bits);

    std::vector<TileJob> jobs(size_t(tw) * th);
    for (int ty = 0; ty < th; ++ty)
      for (int tx = 0; tx < tw; ++tx) jobs[size_t(ty) * tw + tx].tx = tx, jobs[size_t(ty) * tw + tx].ty = ty;
    // Matches the border in build_tile, so a tile also receives what lies only in its margin. With
    // tiles of 10 and a pad of 1.5, a triangle spanning 9 to 9.5 goes to tiles 0 and 1.
    const float pad = c.borderSize * c.cs;
    auto tile_range = [&](float lo, float hi, float origin, int count, int& a, int& b) {
      // Clamped because the padding reaches past the outer edge of the grid.
      a = std::clamp(static_cast<int>(std::floor((lo - pad - origin) / st.tile_world)), 0, count - 1);
      b = std::clamp(static_cast<int>(std::floor((hi + pad - origin) / st.tile_world)), 0, count - 1);
    };
    auto bin = [&](float minx, float maxx, float minz, float maxz, auto&& add) {
      int x0, x1, z0, z1;
      tile_range(minx, maxx, soup.bmin[0], tw, x0, x1);
      tile_range(minz, maxz, soup.bmin[2], th, z0, z1);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) add(jobs[size_t(z) * tw + x]);
    };
    const int ntris = static_cast<int>(soup.tris.size() / 3);
    for (int t = 0; t < ntris; ++t) {
      const float* a = &soup.verts[3 * soup.tris[3 * t]];
      const float* b = &soup.verts[3 * soup.tris[3 * t + 1]];
      const float* d = &soup.verts[3 * soup.tris[3 * t + 2]];
      bin(std::min({a[0], b[0], d[0]}), std::max({a[0], b[0], d[0]}), std::min({a[2], b[2], d[2]}),
          std::max({a[2], b[2], d[2]}), [t](TileJob& j) { j.tris.push_back(t); });
    }
    // The box triangles were already sorted above as part of the soup; this hands out the outlines
    // used for marking.
    for (int i = 0; i < static_cast<int>(soup.boxes.size()); ++i) {
      const auto& hull = soup.boxes[i].hull;
      float minx = FLT_MAX, maxx = -FLT_MAX, minz = FLT_MAX, maxz = -FLT_MAX;
      for (size_t k = 0; k < hull.size(); k += 3) {
        minx = std::min(minx, hull[k]);
        maxx = std::max(maxx, hull[k]);
        minz = std::min(minz, hull[k + 2]);
        maxz = std::max(maxz, hull[k + 2]);
      }
      bin(minx, maxx, minz, maxz, [i](TileJob& j) { j.boxes.push_back(i); });
    }

    // Sized before the threads start and never resized, so each one writes its own element without
    // a lock.
    std::vector<TileOut> outs(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
      // fetch_add gives every index to exactly one thread, and a thread stops once the indices run
      // out.
      for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
        if (jobs[i].tris.empty()) continue;
        // An exception leaving a thread function would end the process, so it is stored as the
        // tile's error.
        try {
          outs[i] = build_tile(soup, jobs[i], st, s);
        } catch (const std::exception& e) {
          outs[i].error = std::string("tile failed: ") + e.what();
        }
      }
    };
    // Zero means automatic: one fewer than the hardware threads, and at least one, even where
    // hardware_concurrency returns 0.
    int threads = s.threads > 0 ? s.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1);
    threads = std::min<int>(threads, static_cast<int>(jobs.size()));
    std::vector<std::thread> pool;
    pool.reserve(threads);  // past here only thread creation may throw, and it is caught
    // Counts from 1 because the calling thread takes a share through work() below, which also
    // completes the bake when no thread could be started.
    for (int i = 1; i < threads; ++i) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads only makes it slower
      }
    }
    work();
    // Results may be read only after this, and destroying a thread that was not joined would end
    // the process.
    for (auto& t : pool) t.join();

    NavMesh mesh;
    mesh.impl_ = std::make_unique<NavMesh::Impl>();
    NavMesh::Impl& im = *mesh.impl_;
    im.input_hash = input_hash(g, s);
    dtNavMeshParams params{};
    // The same origin build_tile measures from, so tile coordinates land where the geometry is.
    rcVcopy(params.orig, soup.bmin);
    params.tileWidth = st.tile_world;
    params.tileHeight = st.tile_world;
    params.maxTiles = 1 << tile_bits;
    params.maxPolys = max_polys;
    im.nav.reset(dtAllocNavMesh());
    if (!im.nav || dtStatusFailed(im.nav->init(&params))) return fail("navmesh init");
    int added = 0;
    // Grid order, not finishing order, so tile slots and the error reported do not depend on
    // thread timing.
    for (TileOut& o : outs) {
      if (!o.error.empty()) return fail(o.error);
      if (!o.data) continue;
      const auto* header = reinterpret_cast<const dtMeshHeader*>(o.data.get());
      // Polygon indices have to fit in the bits the tile index left over.
      if (header->polyCount > max_polys) return fail("a tile has too many polygons: use smaller tiles");
      if (dtStatusFailed(im.nav->addTile(o.data.get(), o.size, DT_TILE_FREE_DATA, 0, nullptr)))
        return fail("adding a tile failed");
      // The mesh frees the data from now on. Had addTile failed, the unique_ptr would still have
      // done so.
      o.data.release();
      ++added;
    }
    if (added == 0) return fail("no walkable surface in the geometry");
    if (!im.finish(&why)) return fail(why);
    res.mesh = std::move(mesh);
    return res;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

// A cache that is empty, unreadable or made from other input leads to a bake, and the reason for a
// failed load is not passed on. The cache is rewritten only after a successful bake, so a failed
// one leaves the old bytes in place.
NavBakeResult NavMeshBuilder::load_or_bake(const NavGeometry& g, const NavBuildSettings& s,
                                           std::vector<uint8_t>& cache) {
  if (!cache.empty()) {
    const uint64_t want = input_hash(g, s);
    if (auto mesh = NavMesh::load(cache); mesh && mesh->input_hash() == want) {
      NavBakeResult res;
      res.mesh = std::move(*mesh);
      res.from_cache = true;
      return res;
    }
  }
  NavBakeResult res = bake(g, s);
  if (res.ok()) res.mesh.save(cache);
  return res;
}

}  // namespace tl
