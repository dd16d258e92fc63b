/*
 * Checks one serialised Detour tile in stages, each relying on those before it: header values,
 * total size, vertices, polygons, then per-polygon geometry, neighbours and detail triangles, and
 * last the search tree. The header is copied out; the arrays behind it are read in place through
 * pointers into the caller's buffer. The first failure ends the check, so later stages can index
 * with values that earlier ones have bounded. No state outlives the call.
 */
#include "platform/nav/NavTileCheck.h"

#include <DetourCommon.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/nav/NavMeshImpl.h"

namespace tl::nav_detail {

// The layout mirrors the one Detour writes and reads.
bool check_tile(const unsigned char* data, int size, const dtNavMeshParams& params, std::string& why) {
  // The comma expression sets the reason and yields false; on success `why` is left untouched.
  if (size < static_cast<int>(sizeof(dtMeshHeader))) return why = "tile too small", false;
  dtMeshHeader h;
  std::memcpy(&h, data, sizeof(h));
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return why = "tile has a wrong magic or version", false;
  // Bounding the counts here keeps the byte sizes computed below within an int: 2^24 detail
  // vertices take 201,326,592 bytes. One detail mesh per polygon lets both arrays share an index
  // later.
  if (h.polyCount < 1 || h.polyCount > params.maxPolys || h.vertCount < 3 || h.maxLinkCount < 1 ||
      h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount ||
      h.detailVertCount < 0 || h.detailTriCount < 0 || h.bvNodeCount < 0 || h.bvNodeCount > 2 * h.polyCount ||
      h.vertCount > 0xffff || h.maxLinkCount > (1 << 24) || h.detailVertCount > (1 << 24) || h.detailTriCount > (1 << 24))
    return why = "tile counts out of range", false;
  // Written as !(x > 0) so that NaN fails too.
  if (!bounded3(h.bmin) || !bounded3(h.bmax) || !bounded(h.walkableHeight) || !bounded(h.walkableRadius) ||
      !bounded(h.walkableClimb) || !(h.bvQuantFactor > 0) || !bounded(h.bvQuantFactor))
    return why = "tile header numbers out of range", false;
  // Vertices stay near the tile; queries quantise tile extents into 16 bits.
  float lo[3], hi[3];
  // Allows one extent plus a metre of slack on each side: bounds 0..48 accept vertices from -49 to
  // 97.
  for (int k = 0; k < 3; ++k) {
    const float extent = h.bmax[k] - h.bmin[k];
    if (!(extent >= 0) || extent * h.bvQuantFactor > 65535.0f) return why = "tile bounds out of range", false;
    lo[k] = h.bmin[k] - extent - 1;
    hi[k] = h.bmax[k] + extent + 1;
  }
  // NaN fails every comparison, so a NaN vertex counts as outside.
  auto near_tile = [&](const float* v) {
    return v[0] >= lo[0] && v[0] <= hi[0] && v[1] >= lo[1] && v[1] <= hi[1] && v[2] >= lo[2] && v[2] <= hi[2];
  };

  const int header_size = dtAlign4(sizeof(dtMeshHeader));
  const int verts_size = dtAlign4(sizeof(float) * 3 * h.vertCount);
  const int polys_size = dtAlign4(sizeof(dtPoly) * h.polyCount);
  const int links_size = dtAlign4(sizeof(dtLink) * h.maxLinkCount);
  const int dmeshes_size = dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount);
  const int dverts_size = dtAlign4(sizeof(float) * 3 * h.detailVertCount);
  const int dtris_size = dtAlign4(4 * h.detailTriCount);
  const int bv_size = dtAlign4(sizeof(dtBVNode) * h.bvNodeCount);
  // Summed in 64 bits, as the sections together could pass the int range even when each one fits.
  const int64_t total = int64_t(header_size) + verts_size + polys_size + links_size + dmeshes_size + dverts_size +
                        dtris_size + bv_size;
  // An exact match keeps every section pointer below inside the buffer.
  if (total != size) return why = "tile size does not match its contents", false;

  const unsigned char* p = data + header_size;
  const auto* verts = reinterpret_cast<const float*>(p);
  p += verts_size;
  const auto* polys = reinterpret_cast<const dtPoly*>(p);
  // Links are stepped over unread.
  p += polys_size + links_size;
  const auto* dmeshes = reinterpret_cast<const dtPolyDetail*>(p);
  p += dmeshes_size;
  const auto* dverts = reinterpret_cast<const float*>(p);
  p += dverts_size;
  const unsigned char* dtris = p;
  p += dtris_size;
  const auto* bv = reinterpret_cast<const dtBVNode*>(p);

  for (int i = 0; i < h.vertCount; ++i)
    if (!near_tile(verts + 3 * i)) return why = "tile vertex outside the tile", false;
  for (int i = 0; i < h.detailVertCount; ++i)
    if (!near_tile(dverts + 3 * i)) return why = "tile detail vertex outside the tile", false;
  // A pass of its own, because the next loop follows neighbours to polygons with higher indices,
  // whose vertices must already be known to be in range.
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON)
      return why = "tile polygon malformed", false;
    for (int j = 0; j < poly.vertCount; ++j)
      if (poly.verts[j] >= h.vertCount) return why = "tile polygon vertex out of range", false;
  }
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& poly = polys[i];
    // Walks across the mesh (ray casts above all) loop for ever on polygons that are not
    // convex or on neighbours that do not share the edge they claim.
    const float* o = verts + 3 * poly.verts[0];
    // Twice the signed area on the xz plane, summed as a fan from the first vertex: a unit square
    // gives 2 or -2. The sign tells the winding.
    float area = 0;
    for (int j = 1; j + 1 < poly.vertCount; ++j) {
      const float* b = verts + 3 * poly.verts[j];
      const float* c = verts + 3 * poly.verts[j + 1];
      area += (b[0] - o[0]) * (c[2] - o[2]) - (b[2] - o[2]) * (c[0] - o[0]);
    }
    if (!(std::fabs(area) > 1e-6f)) return why = "tile polygon has no area", false;
    // Either winding is accepted, but every corner must turn the same way as the area's sign.
    for (int j = 0; j < poly.vertCount; ++j) {
      const float* a = verts + 3 * poly.verts[j];
      const float* b = verts + 3 * poly.verts[(j + 1) % poly.vertCount];
      const float* c = verts + 3 * poly.verts[(j + 2) % poly.vertCount];
      const float ux = b[0] - a[0], uz = b[2] - a[2], vx = c[0] - b[0], vz = c[2] - b[2];
      const float turn = ux * vz - uz * vx;  // |u||v| sin(angle): allow rounding on straight runs
      if (turn * (area > 0 ? 1.0f : -1.0f) < -1e-3f * std::hypot(ux, uz) * std::hypot(vx, vz))
        return why = "tile polygon not convex", false;
    }
    for (int j = 0; j < poly.vertCount; ++j) {
      const unsigned short nei = poly.neis[j];
      // Zero means no neighbour, and the flag marks an edge leading to another tile; neither names
      // a polygon here. Other values are one-based.
      if ((nei & DT_EXT_LINK) || nei == 0) continue;
      if (nei - 1 >= h.polyCount) return why = "tile polygon neighbour out of range", false;
      const dtPoly& other = polys[nei - 1];
      const unsigned short va = poly.verts[j], vb = poly.verts[(j + 1) % poly.vertCount];
      // The neighbour must run the same edge backwards and point back. If polygon 0 has edge 7 to
      // 8 with neighbour value 3, polys[2] needs edge 8 to 7 with value 1.
      bool shared = false;
      for (int m = 0; m < other.vertCount && !shared; ++m)
        shared = other.verts[m] == vb && other.verts[(m + 1) % other.vertCount] == va && other.neis[m] == i + 1;
      if (!shared) return why = "tile polygon neighbours disagree", false;
    }
    const dtPolyDetail& pd = dmeshes[i];
    // Added in 64 bits so that a huge base cannot wrap round to a small sum.
    if (int64_t(pd.vertBase) + pd.vertCount > h.detailVertCount || int64_t(pd.triBase) + pd.triCount > h.detailTriCount)
      return why = "tile detail mesh out of range", false;
    // Detour's closest-point search walks the polygon's outline edges and assumes some exist.
    bool outline = false;
    for (int t = 0; t < pd.triCount; ++t) {
      const unsigned char* tri = dtris + (pd.triBase + t) * 4;
      // Indices below the polygon's vertex count mean its own corners, the rest its detail
      // vertices: with 5 corners, index 7 is detail vertex 2. The fourth byte holds two flag bits
      // per edge.
      for (int k = 0; k < 3; ++k) {
        if (tri[k] >= poly.vertCount && tri[k] - poly.vertCount >= pd.vertCount)
          return why = "tile detail triangle out of range", false;
        outline |= (tri[3] >> (k * 2)) & DT_DETAIL_EDGE_BOUNDARY;
      }
    }
    // Also rejects a polygon without detail triangles.
    if (!outline) return why = "tile detail mesh has no outline", false;
  }
  for (int n = 0; n < h.bvNodeCount; ++n) {
    // Zero or more is a leaf's polygon; a negative value is how many nodes to skip. The skip may
    // land just past the end: node 3 with -4 needs at least 7 nodes. INT_MIN is refused because
    // negating it overflows an int.
    const int i = bv[n].i;
    if (i >= 0 ? i >= h.polyCount : (i == INT_MIN || int64_t(n) - i > h.bvNodeCount))
      return why = "tile search tree out of range", false;
  }
  return true;
}

}  // namespace tl::nav_detail
