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
  start_ref_ = ref;
  end_ref_ = 0;
  nportals_ = 0;
  path_changed();
}

void Corridor::set(const float* target, const dtPolyRef* path, int npath) {
  dtVcopy(target_, target);
  end_ref_ = 0;
  dtPolyRef before[kCornerLookAhead];
  remember_front(before);
  npath_ = std::clamp(npath, 0, kCapacity);
  std::memmove(path_, path, sizeof(dtPolyRef) * static_cast<size_t>(npath_));
  keep_portals(before);
  path_changed();
}

namespace {

// The edge crossed from one polygon to the next, as seen walking from `from`; an off-mesh
// link is crossed at its end point.
bool portal_between(dtPolyRef from, dtPolyRef to, const dtNavMesh& nav, float* left, float* right,
                    unsigned char* to_type) {
  const dtMeshTile *ftile = nullptr, *ttile = nullptr;
  const dtPoly *fpoly = nullptr, *tpoly = nullptr;
  if (dtStatusFailed(nav.getTileAndPolyByRef(from, &ftile, &fpoly)) ||
      dtStatusFailed(nav.getTileAndPolyByRef(to, &ttile, &tpoly)))
    return false;
  const dtLink* link = nullptr;
  for (unsigned int k = fpoly->firstLink; k != DT_NULL_LINK; k = ftile->links[k].next)
    if (ftile->links[k].ref == to) {
      link = &ftile->links[k];
      break;
    }
  if (!link) return false;
  *to_type = tpoly->getType();
  const bool off_from = fpoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
  if (off_from || tpoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
    const dtMeshTile* tile = off_from ? ftile : ttile;
    const dtPoly* poly = off_from ? fpoly : tpoly;
    const dtPolyRef other = off_from ? to : from;
    for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next)
      if (tile->links[k].ref == other) {
        const float* v = &tile->verts[poly->verts[tile->links[k].edge] * 3];
        dtVcopy(left, v);
        dtVcopy(right, v);
        return true;
      }
    return false;
  }
  const float* v0 = &ftile->verts[fpoly->verts[link->edge] * 3];
  const float* v1 = &ftile->verts[fpoly->verts[(link->edge + 1) % fpoly->vertCount] * 3];
  dtVcopy(left, v0);
  dtVcopy(right, v1);
  // Across a tile border only the part of the edge both tiles share is open.
  if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) {
    dtVlerp(left, v0, v1, link->bmin / 255.0f);
    dtVlerp(right, v0, v1, link->bmax / 255.0f);
  }
  return true;
}

}  // namespace

void Corridor::keep_portals(const dtPolyRef* before) {
  // Mostly the agent has moved on along the path, or a shortcut kept its first polygon.
  int from = 0;
  while (from < nportals_ && before[from] != path_[0]) ++from;
  int i = 0;
  uint32_t offmesh = 0;
  for (; from + i < nportals_ && i + 1 < npath_; ++i) {
    const int j = from + i;
    if (before[j] != path_[i] || before[j + 1] != path_[i + 1]) break;
    if (j != i) {
      portals_[i] = portals_[j];
      portal_heights_[i][0] = portal_heights_[j][0];
      portal_heights_[i][1] = portal_heights_[j][1];
    }
    offmesh |= (offmesh_ >> j & 1u) << i;
  }
  nportals_ = i;
  offmesh_ = offmesh;
}

int Corridor::update_portals(int want, const dtNavMesh& nav) {
  for (int i = nportals_; i < want; ++i) {
    float left[3], right[3];
    unsigned char type = 0;
    if (!portal_between(path_[i], path_[i + 1], nav, left, right, &type)) return i;
    portals_[i] = {left[0], left[2], right[0], right[2]};
    portal_heights_[i][0] = left[1];
    portal_heights_[i][1] = right[1];
    const uint32_t bit = 1u << i;
    offmesh_ = type == DT_POLYTYPE_OFFMESH_CONNECTION ? offmesh_ | bit : offmesh_ & ~bit;
    nportals_ = i + 1;
  }
  return std::min(nportals_, want);
}

namespace {

// A point the funnel works with: on the ground plane, its height looked up only when needed.
struct FlatPoint {
  float x, z;
  const float* y;
};

float tri_area(const FlatPoint& a, const FlatPoint& b, const FlatPoint& c) {
  return (c.x - a.x) * (b.z - a.z) - (b.x - a.x) * (c.z - a.z);
}

// As dtVequal: within 1/16384 m.
bool same_point(const FlatPoint& a, const FlatPoint& b) {
  constexpr float kThr = (1.0f / 16384.0f) * (1.0f / 16384.0f);
  const float d2 = dtSqr(a.x - b.x) + dtSqr(a.z - b.z);
  return d2 < kThr && d2 + dtSqr(*a.y - *b.y) < kThr;
}

}  // namespace

// The funnel: the string from the agent is pulled tight through the portals in turn, and each
// place it bends round a portal end is a corner. Gives what Detour's straight path does.
int Corridor::pull_string(const float* start, int nportals, const float* end, unsigned char end_flags,
                          dtPolyRef end_ref, float* verts, unsigned char* flags, dtPolyRef* polys,
                          int max_corners) const {
  int n = 0;
  // False once the list is full or has reached the end.
  auto append = [&](const FlatPoint& p, unsigned char f, dtPolyRef ref) {
    if (n > 0) {
      const float* last = &verts[(n - 1) * 3];
      if (same_point({last[0], last[2], &last[1]}, p)) {
        flags[n - 1] = f;
        polys[n - 1] = ref;
        return true;
      }
    }
    dtVset(&verts[n * 3], p.x, *p.y, p.z);
    flags[n] = f;
    polys[n] = ref;
    ++n;
    return n < max_corners && f != DT_STRAIGHTPATH_END;
  };
  const FlatPoint from{start[0], start[2], &start[1]};
  if (!append(from, DT_STRAIGHTPATH_START, path_[0])) return n;
  if (nportals > 0) {
    const FlatPoint to_end{end[0], end[2], &end[1]};
    FlatPoint apex = from, left = from, right = from;
    int apex_at = 0, left_at = 0, right_at = 0;
    unsigned char left_type = 0, right_type = 0;
    dtPolyRef left_ref = path_[0], right_ref = path_[0];
    auto corner_flags = [](dtPolyRef ref, unsigned char type) -> unsigned char {
      if (!ref) return DT_STRAIGHTPATH_END;
      return type == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0;
    };
    for (int i = 0; i <= nportals; ++i) {
      FlatPoint l = to_end, r = to_end;
      unsigned char to_type = DT_POLYTYPE_GROUND;
      if (i < nportals) {
        const PortalEnds& p = portals_[i];
        l = {p.lx, p.lz, &portal_heights_[i][0]};
        r = {p.rx, p.rz, &portal_heights_[i][1]};
        to_type = offmesh_ >> i & 1u ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND;
        // Standing on the first portal: it is no bend.
        if (i == 0) {
          const float a[3] = {apex.x, 0, apex.z}, pl[3] = {l.x, 0, l.z}, pr[3] = {r.x, 0, r.z};
          float t;
          if (dtDistancePtSegSqr2D(a, pl, pr, t) < dtSqr(0.001f)) continue;
        }
      }
      const dtPolyRef to_ref = i < nportals ? path_[i + 1] : 0;
      if (tri_area(apex, right, r) <= 0.0f) {
        if (same_point(apex, right) || tri_area(apex, left, r) > 0.0f) {
          right = r;
          right_ref = to_ref;
          right_type = to_type;
          right_at = i;
        } else {
          // The right side crossed over the left: the left end is a corner.
          apex = left;
          apex_at = left_at;
          if (!append(apex, corner_flags(left_ref, left_type), left_ref)) return n;
          left = right = apex;
          left_at = right_at = apex_at;
          i = apex_at;
          continue;
        }
      }
      if (tri_area(apex, left, l) >= 0.0f) {
        if (same_point(apex, left) || tri_area(apex, right, l) < 0.0f) {
          left = l;
          left_ref = to_ref;
          left_type = to_type;
          left_at = i;
        } else {
          apex = right;
          apex_at = right_at;
          if (!append(apex, corner_flags(right_ref, right_type), right_ref)) return n;
          left = right = apex;
          left_at = right_at = apex_at;
          i = apex_at;
          continue;
        }
      }
    }
  }
  append({end[0], end[2], &end[1]}, end_flags, end_ref);
  return n;
}

int Corridor::find_corners(float* verts, unsigned char* flags, dtPolyRef* polys, int max_corners,
                           const dtNavMeshQuery& query) {
  int n = 0;
  if (!npath_ || max_corners <= 0) return 0;
  const dtNavMesh& nav = *query.getAttachedNavMesh();
  // Steering needs the next turns only; a long corridor's far end is left alone, so the
  // update does not read the mesh all the way along it.
  const int ahead = std::min(npath_, kCornerLookAhead);
  const int held = update_portals(ahead - 1, nav);
  // Moving along the mesh keeps the agent on its first polygon; otherwise it is brought onto it.
  float start[3];
  if (path_[0] == start_ref_)
    dtVcopy(start, pos_);
  else if (dtStatusFailed(query.closestPointOnPolyBoundary(path_[0], pos_, start)))
    return 0;
  // The target brought onto the last polygon looked at, once for as long as both hold.
  const dtPolyRef last = path_[held];
  if (end_ref_ != last) {
    if (dtStatusFailed(query.closestPointOnPolyBoundary(last, target_, end_))) return 0;
    end_ref_ = last;
  }
  // A portal the mesh has not got (a corridor gone stale) ends the way there.
  const bool whole = held == ahead - 1;
  n = pull_string(start, held, end_, whole ? DT_STRAIGHTPATH_END : 0, whole ? 0 : last, verts, flags, polys,
                  max_corners);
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
  if (nres > 1 && t > 0.99f) {
    dtPolyRef before[kCornerLookAhead];
    remember_front(before);
    npath_ = dtMergeCorridorStartShortcut(path_, npath_, kCapacity, res, nres);
    keep_portals(before);
    path_changed();
  }
}

void Corridor::optimize_topology(dtNavMeshQuery& query, const dtQueryFilter* filter) {
  if (npath_ < 3) return;
  constexpr int kMaxIter = 32, kMaxRes = 32;
  dtPolyRef res[kMaxRes];
  int nres = 0;
  query.initSlicedFindPath(path_[0], path_[npath_ - 1], pos_, target_, filter);
  query.updateSlicedFindPath(kMaxIter, nullptr);
  if (dtStatusSucceed(query.finalizeSlicedFindPathPartial(path_, npath_, res, &nres, kMaxRes)) && nres > 0) {
    dtPolyRef before[kCornerLookAhead];
    remember_front(before);
    npath_ = dtMergeCorridorStartShortcut(path_, npath_, kCapacity, res, nres);
    keep_portals(before);
    path_changed();
  }
}

bool Corridor::move_position(const float* to, const dtNavMeshQuery& query, const dtQueryFilter* filter) {
  if (!npath_) return false;
  constexpr int kMaxVisited = 16;
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int nvisited = 0;
  if (dtStatusFailed(query.moveAlongSurface(path_[0], pos_, to, filter, result, visited, &nvisited, kMaxVisited)))
    return false;
  dtPolyRef before[kCornerLookAhead];
  remember_front(before);
  npath_ = dtMergeCorridorStartMoved(path_, npath_, kCapacity, visited, nvisited);
  keep_portals(before);
  start_ref_ = path_[0];
  path_changed();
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
