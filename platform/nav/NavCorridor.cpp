#include "platform/nav/NavCorridor.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace tl::nav_detail {

void Corridor::reset(dtPolyRef ref, const float* pos) {
  dtVcopy(pos_, pos);
  dtVcopy(target_, pos);
  path_[0] = ref;
  npath_ = ref ? 1 : 0;
  detail_hint_ = 0;
  ground_ref_ = 0;
}

void Corridor::set(const float* target, const dtPolyRef* path, int npath) {
  dtVcopy(target_, target);
  npath_ = std::clamp(npath, 0, kCapacity);
  std::memmove(path_, path, sizeof(dtPolyRef) * static_cast<size_t>(npath_));
}

int Corridor::find_corners(float* verts, unsigned char* flags, dtPolyRef* polys, int max_corners,
                           const dtNavMeshQuery& query) const {
  int n = 0;
  if (!npath_) return 0;
  // Steering needs the next turns only; a long corridor's far end is left alone, so the
  // update does not read the mesh all the way along it.
  const int ahead = std::min(npath_, kCornerLookAhead);
  query.findStraightPath(pos_, target_, path_, ahead, verts, flags, polys, &n, max_corners);
  if (ahead < npath_ && n > 0) flags[n - 1] &= static_cast<unsigned char>(~DT_STRAIGHTPATH_END);
  // A corner the agent already stands on is no corner to steer for.
  int skip = 0;
  while (skip < n && dtVdist2DSqr(&verts[3 * skip], pos_) <= dtSqr(0.01f)) ++skip;
  if (skip) {
    n -= skip;
    std::memmove(verts, verts + 3 * skip, sizeof(float) * 3 * static_cast<size_t>(n));
    std::memmove(flags, flags + skip, static_cast<size_t>(n));
    std::memmove(polys, polys + skip, sizeof(dtPolyRef) * static_cast<size_t>(n));
  }
  return n;
}

void Corridor::optimize_visibility(const float* next, float range, const dtNavMeshQuery& query,
                                   const dtQueryFilter* filter) {
  float dist = dtVdist2D(pos_, next);
  if (dist < 0.01f || !npath_) return;
  // A little past the point, which opens up open ground across tile borders.
  dist = std::min(dist + 0.01f, range);
  float goal[3], delta[3];
  dtVsub(delta, next, pos_);
  dtVmad(goal, pos_, delta, range / dist);
  constexpr int kMaxRes = 32;
  dtPolyRef res[kMaxRes];
  float t = 0, normal[3];
  int nres = 0;
  query.raycast(path_[0], pos_, goal, filter, &t, normal, res, &nres, kMaxRes);
  if (nres > 1 && t > 0.99f) npath_ = dtMergeCorridorStartShortcut(path_, npath_, kCapacity, res, nres);
}

void Corridor::optimize_topology(dtNavMeshQuery& query, const dtQueryFilter* filter) {
  if (npath_ < 3) return;
  constexpr int kMaxIter = 32, kMaxRes = 32;
  dtPolyRef res[kMaxRes];
  int nres = 0;
  query.initSlicedFindPath(path_[0], path_[npath_ - 1], pos_, target_, filter);
  query.updateSlicedFindPath(kMaxIter, nullptr);
  if (dtStatusSucceed(query.finalizeSlicedFindPathPartial(path_, npath_, res, &nres, kMaxRes)) && nres > 0)
    npath_ = dtMergeCorridorStartShortcut(path_, npath_, kCapacity, res, nres);
}

bool Corridor::move_position(const float* to, const dtNavMeshQuery& query, const dtQueryFilter* filter) {
  if (!npath_) return false;
  constexpr int kMaxVisited = 16;
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int nvisited = 0;
  if (dtStatusFailed(query.moveAlongSurface(path_[0], pos_, to, filter, result, visited, &nvisited, kMaxVisited)))
    return false;
  npath_ = dtMergeCorridorStartMoved(path_, npath_, kCapacity, visited, nvisited);
  result[1] = ground_height(path_[0], result, pos_[1], *query.getAttachedNavMesh());
  dtVcopy(pos_, result);
  return true;
}

// The height of the detail mesh under `at`, trying last step's triangle first. The same
// answer as Detour's own lookup, which tries every triangle of the polygon in turn.
float Corridor::ground_height(dtPolyRef ref, const float* at, float fallback, const dtNavMesh& nav) {
  float h;
  if (ref == ground_ref_ && dtClosestHeightPointTriangle(at, ground_, ground_ + 3, ground_ + 6, h)) return h;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  nav.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  const int nv = poly->vertCount;
  float verts[DT_VERTS_PER_POLYGON * 3];
  for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  if (!dtPointInPolygon(at, verts, nv)) return fallback;
  const dtPolyDetail& pd = tile->detailMeshes[poly - tile->polys];
  const int ntris = pd.triCount;
  if (detail_hint_ >= ntris) detail_hint_ = 0;
  for (int k = 0; k < ntris; ++k) {
    const int j = (detail_hint_ + k) % ntris;
    const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
    const float* v[3];
    for (int m = 0; m < 3; ++m)
      v[m] = t[m] < nv ? &tile->verts[poly->verts[t[m]] * 3] : &tile->detailVerts[(pd.vertBase + (t[m] - nv)) * 3];
    if (dtClosestHeightPointTriangle(at, v[0], v[1], v[2], h)) {
      detail_hint_ = j;
      ground_ref_ = ref;
      for (int m = 0; m < 3; ++m) dtVcopy(&ground_[3 * m], v[m]);
      return h;
    }
  }
  // On an edge between triangles, where float rounding misses both: the nearest edge point.
  float best = FLT_MAX, height = fallback;
  for (int j = 0; j < ntris; ++j) {
    const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
    const float* v[3];
    for (int m = 0; m < 3; ++m)
      v[m] = t[m] < nv ? &tile->verts[poly->verts[t[m]] * 3] : &tile->detailVerts[(pd.vertBase + (t[m] - nv)) * 3];
    for (int a = 0, b = 2; a < 3; b = a++) {
      float u;
      const float d = dtDistancePtSegSqr2D(at, v[b], v[a], u);
      if (d < best) {
        best = d;
        height = v[b][1] + (v[a][1] - v[b][1]) * u;
      }
    }
  }
  return height;
}

int WallSegments::update(dtPolyRef ref, const float* pos, float range, const dtNavMeshQuery& query,
                         const dtQueryFilter* filter) {
  int count = 0;
  if (!ref) return 0;
  constexpr int kMaxPolys = 16, kMaxSegsPerPoly = DT_VERTS_PER_POLYGON * 3;
  dtPolyRef polys[kMaxPolys];
  int npolys = 0;
  query.findLocalNeighbourhood(ref, pos, range, filter, polys, nullptr, &npolys, kMaxPolys);
  float dist[kMax];
  float segs[kMaxSegsPerPoly * 6];
  for (int j = 0; j < npolys; ++j) {
    int nsegs = 0;
    query.getPolyWallSegments(polys[j], filter, segs, nullptr, &nsegs, kMaxSegsPerPoly);
    for (int k = 0; k < nsegs; ++k) {
      const float* s = &segs[k * 6];
      float t;
      const float d = dtDistancePtSegSqr2D(pos, s, s + 3, t);
      if (d > dtSqr(range)) continue;
      // Nearest first; past the last of a full list, dropped.
      if (count == kMax && d >= dist[kMax - 1]) continue;
      int at = count < kMax ? count : kMax - 1;
      while (at > 0 && dist[at - 1] > d) {
        dist[at] = dist[at - 1];
        std::memcpy(segs_[at], segs_[at - 1], sizeof(segs_[at]));
        --at;
      }
      dist[at] = d;
      const float flat[4] = {s[0], s[2], s[3], s[5]};
      std::memcpy(segs_[at], flat, sizeof(segs_[at]));
      count = std::min(count + 1, kMax);
    }
  }
  return count;
}

}  // namespace tl::nav_detail
