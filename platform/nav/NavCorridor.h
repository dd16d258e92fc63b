#pragma once
// Internal to the navigation module: an agent's path and the walls around it, as the crowd
// keeps them. Plain values (no heap), so a crowd's agents sit in one array.
#include <DetourNavMeshQuery.h>

#include <cstdint>

namespace tl::nav_detail {

// The polygons from where the agent stands towards its target, and its position on them.
class Corridor {
 public:
  // Polygons held at once; a longer way is held up to here and planned on from its end.
  static constexpr int kCapacity = 64;

  void reset(dtPolyRef ref, const float* pos);
  // Cut to what fits.
  void set(const float* target, const dtPolyRef* path, int npath);
  // Up to max_corners turning points ahead, nearer than a centimetre dropped, looking no
  // further than kCornerLookAhead polygons; the last is flagged DT_STRAIGHTPATH_END only when
  // it is the end of the corridor.
  static constexpr int kCornerLookAhead = 12;
  // The portal edges on the way are taken from the mesh once and kept while the corridor
  // still runs through them, so an update mostly reads no mesh for its corners.
  int find_corners(float* verts, unsigned char* flags, dtPolyRef* polys, int max_corners,
                   const dtNavMeshQuery& query);
  // Skips ahead when `next` is in plain sight within `range`.
  void optimize_visibility(const float* next, float range, const dtNavMeshQuery& query, const dtQueryFilter* filter);
  // A short search for a better way through the next few polygons.
  void optimize_topology(dtNavMeshQuery& query, const dtQueryFilter* filter);
  // Walks towards `to` along the mesh and sits on the ground there.
  bool move_position(const float* to, const dtNavMeshQuery& query, const dtQueryFilter* filter);

  const float* pos() const { return pos_; }
  const float* target() const { return target_; }
  const dtPolyRef* path() const { return path_; }
  int count() const { return npath_; }
  dtPolyRef first() const { return npath_ ? path_[0] : 0; }
  dtPolyRef last() const { return last_; }

 private:
  float ground_height(dtPolyRef ref, const float* at, float fallback, const dtNavMesh& nav);
  // Keeps the portals that still join the same two polygons after the path changed from
  // `before` (its first polygons), moved to where those polygons now are.
  void keep_portals(const dtPolyRef* before);
  // Takes the portals still missing among the first `want` from the mesh; returns how many hold.
  int update_portals(int want, const dtNavMesh& nav);
  // The string pulled from the agent through the kept portals to `end`.
  int pull_string(const float* start, int nportals, const float* end, unsigned char end_flags, dtPolyRef end_ref,
                  float* verts, unsigned char* flags, dtPolyRef* polys, int max_corners) const;

  // The polygons the kept portals join, before the path changes.
  void remember_front(dtPolyRef* before) const {
    for (int i = 0; i <= nportals_; ++i) before[i] = path_[i];
  }
  // Set after every change of the path.
  void path_changed() { last_ = npath_ ? path_[npath_ - 1] : 0; }

  // Laid out for the update: what it reads every time first, up to the start of the path;
  // then the rest of the path, and what the corners need only once they are found.
  int npath_ = 0;
  int nportals_ = 0;
  dtPolyRef last_ = 0;
  dtPolyRef start_ref_ = 0;  // the polygon pos_ is known to lie on
  // The target clamped to the last polygon looked at, while the target and that polygon hold.
  dtPolyRef end_ref_ = 0;
  float pos_[3] = {0, 0, 0};
  float end_[3];
  // The ground triangle found last time, by its corners and by index in its polygon: an agent
  // mostly stays on it from step to step, and then needs nothing of the mesh to find its height.
  dtPolyRef ground_ref_ = 0;
  int detail_hint_ = 0;
  float ground_[9];
  // Portal i leads from path_[i] to path_[i + 1], for i < nportals_. The funnel works on the
  // ground plane, so the ends' heights sit apart and are read only for the corners it finds.
  struct PortalEnds {
    float lx, lz, rx, rz;
  };
  uint32_t offmesh_ = 0;  // bit i: portal i leads onto an off-mesh link
  PortalEnds portals_[kCornerLookAhead - 1];
  dtPolyRef path_[kCapacity];
  float portal_heights_[kCornerLookAhead - 1][2];  // left, right
  float target_[3] = {0, 0, 0};
};

// The nearest walls within an agent's look-out range, nearest first, kept on the ground
// plane (steering round them needs no heights). How many there are, and where they were
// gathered, the agent keeps with what it reads on every update.
class WallSegments {
 public:
  static constexpr int kMax = 8;

  // Gathers the walls around `pos`; returns how many were kept.
  int update(dtPolyRef ref, const float* pos, float range, const dtNavMeshQuery& query, const dtQueryFilter* filter);
  // Ends at height y.
  void segment(int i, float y, float* a, float* b) const {
    a[0] = segs_[i][0], a[1] = y, a[2] = segs_[i][1];
    b[0] = segs_[i][2], b[1] = y, b[2] = segs_[i][3];
  }

 private:
  float segs_[kMax][4];  // x, z of each end
};

}  // namespace tl::nav_detail
