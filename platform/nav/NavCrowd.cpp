#include "platform/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/nav/NavCorridor.h"
#include "platform/nav/NavMeshImpl.h"

// The update is laid out for the cache: a crowd of a thousand spread over a level must cost
// per agent what a small one does. What every agent reads of the others (position, velocity,
// radius) sits in small contiguous arrays, kept in ground order so agents visited one after
// another share the part of the mesh they read; what only the agent itself needs (its
// corridor, the walls around it, its corners) sits apart, without pointers. Each agent goes
// through all its steps in one visit, from path upkeep to the move along the mesh, reading
// the others from a snapshot taken when the update began.

namespace tl {

using namespace nav_detail;

namespace {

constexpr int kMaxAgentsLimit = 4096;
// Wander legs cross a few dozen polygons and chasers keep a short path; a longer path is
// walked in stretches, replanned from the end of what the corridor holds.
constexpr int kCorridorPolys = Corridor::kCapacity;
// Room for a planned path before it is cut to the corridor.
constexpr int kPathResult = 256;
// The quick first guess at a new path, then a full plan in the background.
constexpr int kQuickSearchIters = 20;
constexpr int kQuickSearchPolys = 32;
constexpr int kQueueIters = 100;
constexpr int kQueueNodes = 4096;
constexpr int kQueueInFlight = 8;
constexpr int kCrowdQueryNodes = 512;
// A held path ending short of the target is extended once this few polygons are left.
constexpr int kLookAhead = 10;
constexpr float kReplanDelay = 1.0f;
// Every so often one agent (the longest waiting) looks for a shorter way round locally.
constexpr float kTopologyInterval = 0.5f;
constexpr int kMaxNeighbours = 6;
constexpr int kMaxCorners = 4;
constexpr int kCollisionIterations = 4;
constexpr float kCollisionResolve = 0.7f;
constexpr float kSeparationWeight = 2.0f;
constexpr float kGridCell = 6.0f;
// A destination that moved no further than this slides the path end instead of replanning,
// so a chaser re-aimed every frame keeps a steady path.
constexpr float kSlideRange = 2.0f;
// Float slack for "exactly at the stopping distance".
constexpr float kDistanceSlack = 1e-3f;
// Steering stops within 1 cm of the path end, so a stopping distance of zero arrives from
// a little further.
constexpr float kMinArrival = 0.02f;

enum class Mode : uint8_t { Idle, Moving, Arrived };

// Where the agent's path stands.
enum class Target : uint8_t {
  None,
  Failed,
  Valid,
  Requesting,  // needs its first guess
  Queued,      // walks the first guess, waits for a full plan
  Planning,    // the full plan is under way
};

struct Slot {
  uint32_t generation = 0;
  bool used = false;
  NavAgentParams params;
  Vec3 position;  // kept while disabled
  Vec3 destination;
  dtPathQueueRef queue_ref = DT_PATHQ_INVALID;  // while its full plan is under way
};

// Per agent, by crowd index: what the neighbours read of it, and where the rest is. One
// cache line each.
struct alignas(64) Body {
  float pos[3];
  float vel[3];
  float dvel[3];  // desired velocity
  float radius;
  float height;
  uint32_t cold;  // the agent's own state in the pool
  uint32_t slot;
  uint8_t avoid;  // steers round the others and apart from them
};

// Ground cells, packed as two biased 16-bit coordinates.
int cell_of(float v) { return static_cast<int>(std::floor(v / kGridCell)); }
uint32_t pack_cell(const float* pos) {
  const auto x = static_cast<uint32_t>(cell_of(pos[0]) + 32768) & 0xffff;
  const auto z = static_cast<uint32_t>(cell_of(pos[2]) + 32768) & 0xffff;
  return x << 16 | z;
}

// A packed cell's place along a curve through the ground cells, which keeps cells that are
// close on the ground close along it.
uint32_t morton(uint32_t cell) {
  auto spread = [](uint32_t v) {
    v = (v | (v << 8)) & 0x00ff00ffu;
    v = (v | (v << 4)) & 0x0f0f0f0fu;
    v = (v | (v << 2)) & 0x33333333u;
    return (v | (v << 1)) & 0x55555555u;
  };
  return spread(cell >> 16) | spread(cell & 0xffff) << 1;
}

// The turning points ahead, worked out afresh on every update.
struct Corners {
  int n = 0;
  float verts[kMaxCorners * 3];
  unsigned char flags[kMaxCorners];
};

// Per agent, only the agent itself reads it.
// Per agent, only the agent itself reads it. What every update reads fills the first cache
// line; then the corridor, whose polygons ahead follow its position, then the walls.
struct alignas(64) Cold {
  Mode mode = Mode::Idle;
  bool final_approach = false;
  Target target = Target::None;
  bool replan = false;  // the request keeps what it can of the current path
  uint8_t ncorners = 0;  // at the last update
  uint8_t nwalls = 0;
  float remaining = 0;
  float stopping = 0;
  dtPolyRef target_ref = 0;
  float target_pos[3] = {0, 0, 0};
  float replan_time = 0;
  float topology_time = 0;
  float max_speed = 0;
  float max_accel = 0;
  float desired_speed = 0;
  uint32_t slot = 0;
  float walls_at[2] = {FLT_MAX, FLT_MAX};  // where the walls were gathered, on the ground plane
  Corridor corridor;
  WallSegments walls;
};

static_assert(offsetof(Cold, corridor) == 64, "the fields read on every update fill one cache line");

// How far an agent looks out for others and walls, and how far ahead it looks for shortcuts.
float query_range(float radius) { return std::max(radius * 12.0f, 1.0f); }
float optimize_range(float radius) { return std::max(radius * 30.0f, 5.0f); }

float xz_distance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

std::string check_params(const NavAgentParams& p, float max_radius) {
  // Far beyond anything an animal does; much larger values overflow the steering arithmetic.
  auto ok = [](float v, float most) { return std::isfinite(v) && v >= 0 && v <= most; };
  if (!ok(p.radius, max_radius))
    return "agent radius must be 0.." + std::to_string(max_radius) + " (the crowd's largest)";
  if (!ok(p.height, 100) || p.height == 0) return "agent height must be in (0, 100] m";
  if (!ok(p.speed, 1000)) return "agent speed must be in 0..1000 m/s";
  if (!ok(p.acceleration, 1e5f)) return "agent acceleration must be in 0..1e5 m/s2";
  if (!ok(p.stopping_distance, 1e4f)) return "stopping distance must be in 0..1e4 m";
  return {};
}

// Steers for the next corner, bending towards the one after so turns are taken early.
void smooth_steer(const Corners& c, const float* pos, float* dir) {
  if (!c.n) {
    dtVset(dir, 0, 0, 0);
    return;
  }
  const float* p0 = &c.verts[0];
  const float* p1 = &c.verts[std::min(1, c.n - 1) * 3];
  float dir0[3], dir1[3];
  dtVsub(dir0, p0, pos);
  dtVsub(dir1, p1, pos);
  dir0[1] = dir1[1] = 0;
  const float len0 = dtVlen(dir0), len1 = dtVlen(dir1);
  if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
  dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
  dir[1] = 0;
  dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
  dtVnormalize(dir);
}

float distance_to_goal(const Corners& c, const float* pos, float range) {
  if (!c.n || !(c.flags[c.n - 1] & DT_STRAIGHTPATH_END)) return range;
  return std::min(dtVdist2D(pos, &c.verts[(c.n - 1) * 3]), range);
}

// Keeps the nearest few, nearest first; a candidate already listed is skipped.
int add_neighbour(uint16_t idx, float dist, uint16_t* ids, float* dists, int n) {
  for (int i = 0; i < n; ++i)
    if (ids[i] == idx) return n;
  if (n >= kMaxNeighbours && dist >= dists[n - 1]) return n;
  int at = n < kMaxNeighbours ? n : n - 1;
  while (at > 0 && dists[at - 1] > dist) {
    ids[at] = ids[at - 1];
    dists[at] = dists[at - 1];
    --at;
  }
  ids[at] = idx;
  dists[at] = dist;
  return std::min(n + 1, kMaxNeighbours);
}

// The agents by ground cell, rebuilt from the snapshot on every update.
class Grid {
 public:
  void build(const std::vector<uint32_t>& cells) {
    const size_t n = cells.size();
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    mask_ = size - 1;
    start_.assign(size + 1, 0);
    items_.resize(n);
    bucket_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      bucket_[i] = static_cast<uint32_t>(hash(cells[i]));
      ++start_[bucket_[i] + 1];
    }
    for (size_t b = 0; b < size; ++b) start_[b + 1] += start_[b];
    fill_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < n; ++i) items_[fill_[bucket_[i]]++] = {static_cast<uint32_t>(i), cells[i]};
  }
  // Calls f(index) for every agent in the cells the square of half side `range` touches.
  template <class F>
  void query(const float* pos, float range, F&& f) const {
    const float lo[3] = {pos[0] - range, 0, pos[2] - range}, hi[3] = {pos[0] + range, 0, pos[2] + range};
    const uint32_t a = pack_cell(lo), b = pack_cell(hi);
    for (uint32_t x = a >> 16; x <= b >> 16; ++x)
      for (uint32_t z = a & 0xffff; z <= (b & 0xffff); ++z) {
        const uint32_t cell = x << 16 | z;
        const size_t h = hash(cell);
        for (uint32_t k = start_[h]; k < start_[h + 1]; ++k)
          if (items_[k].cell == cell) f(static_cast<uint16_t>(items_[k].index));
      }
  }

 private:
  struct Item {
    uint32_t index;
    uint32_t cell;
  };
  // Along the ground curve, so the cells round an agent sit in few lines of the table.
  size_t hash(uint32_t cell) const { return morton(cell) & mask_; }
  size_t mask_ = 0;
  std::vector<uint32_t> start_, fill_, bucket_;
  std::vector<Item> items_;
};

struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct AvoidanceDeleter {
  void operator()(dtObstacleAvoidanceQuery* q) const { dtFreeObstacleAvoidanceQuery(q); }
};

}  // namespace

struct NavCrowd::Impl {
  std::shared_ptr<const NavMesh> mesh;
  const NavMesh::Impl* nm = nullptr;
  const dtQueryFilter* filter = nullptr;
  NavCrowdSettings settings;
  bool ready = false;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtObstacleAvoidanceQuery, AvoidanceDeleter> avoidance;
  dtObstacleAvoidanceParams avoid_params{};
  dtPathQueue path_queue;

  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  int count = 0;
  std::string error;

  // Two copies by crowd index: the one an update reads (the crowd as it stood when the
  // update began, which the neighbours see) and the one it writes, in ground order.
  std::vector<Body> bodies[2];
  std::vector<uint32_t> cells[2];  // the ground cell of each body
  int cur = 0;
  bool backwards = false;
  std::vector<std::pair<uint32_t, uint32_t>> order;
  std::unique_ptr<Cold[]> cold;
  std::vector<uint32_t> free_cold;
  Grid grid;
  // Agents with path work outstanding, by slot: the update only looks at these.
  std::vector<uint32_t> requests;
  // The agent that has waited longest for a local shortcut search; -1 for none.
  int64_t topology_slot = -1;
  dtPolyRef path_buf[kPathResult];

  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
  Slot* get(NavAgentId id) {
    if (!ready || id.slot >= slots.size()) return nullptr;
    Slot& s = slots[id.slot];
    return s.used && s.generation == id.generation ? &s : nullptr;
  }
  const Slot* get(NavAgentId id) const { return const_cast<Impl*>(this)->get(id); }
  Slot* get_or_fail(NavAgentId id) {
    Slot* s = get(id);
    if (!s) fail(ready ? "no such agent (removed or never added)" : "crowd not set up: " + error);
    return s;
  }
  // Where each slot's agent is in the crowd's arrays, by slot; -1 while disabled. Apart from
  // the slots, since every update rewrites it.
  std::vector<int> where;
  int& idx(const Slot& s) { return where[static_cast<size_t>(&s - slots.data())]; }
  int idx(const Slot& s) const { return where[static_cast<size_t>(&s - slots.data())]; }

  // Between updates only: an update moves agents between the copies.
  Body& body(const Slot& s) { return bodies[cur][idx(s)]; }
  const Body& body(const Slot& s) const { return bodies[cur][idx(s)]; }
  Cold& cold_of(const Slot& s) { return cold[body(s).cold]; }
  const Cold& cold_of(const Slot& s) const { return cold[body(s).cold]; }

  void apply_params(const Slot& s) { apply_params(s, body(s), cold_of(s)); }
  void apply_params(const Slot& s, Body& h, Cold& c) {
    const NavAgentParams& p = s.params;
    h.radius = p.radius;
    h.height = p.height;
    // Near the end steering slows down, and then avoidance (which also shies away from the
    // mesh edge) and separation from standing neighbours can hold an agent short of its
    // goal for good. The last stretch is steered straight; collisions still keep agents apart.
    h.avoid = p.avoid_others && !c.final_approach;
    c.stopping = p.stopping_distance;
    c.max_speed = p.speed;
    c.max_accel = p.acceleration;
  }

  // Snaps and joins the crowd's arrays.
  bool place(Slot& s, uint32_t slot, Vec3 pos) {
    Vec3 on_mesh;
    if (!finite(pos)) return fail("agent position is not finite");
    const dtPolyRef ref = nm->nearest(pos, settings.search_extents, &on_mesh);
    if (!ref) return fail("agent position is off the navmesh");
    if (free_cold.empty()) return fail("crowd is full (" + std::to_string(settings.max_agents) + " agents)");
    const uint32_t ci = free_cold.back();
    free_cold.pop_back();
    Cold& c = cold[ci];
    c.corridor.reset(ref, fp(on_mesh));
    forget_walls(c);
    c.ncorners = 0;
    c.target = Target::None;
    c.replan = false;
    c.target_ref = 0;
    dtVset(c.target_pos, 0, 0, 0);
    c.replan_time = c.topology_time = 0;
    c.desired_speed = 0;
    c.slot = slot;
    Body h{};
    dtVcopy(h.pos, fp(on_mesh));
    h.cold = ci;
    h.slot = slot;
    idx(s) = static_cast<int>(bodies[cur].size());
    bodies[cur].push_back(h);
    cells[cur].push_back(pack_cell(h.pos));
    c.final_approach = false;
    c.mode = Mode::Idle;
    c.remaining = 0;
    apply_params(s);
    s.position = on_mesh;
    return true;
  }

  void unplace(Slot& s) {
    const int i = idx(s);
    std::vector<Body>& now = bodies[cur];
    s.position = vec(now[i].pos);
    Cold& c = cold_of(s);
    c.target = Target::None;
    free_cold.push_back(now[i].cold);
    // The last agent takes the freed place, so the arrays stay dense.
    if (i != static_cast<int>(now.size()) - 1) {
      now[i] = now.back();
      cells[cur][i] = cells[cur].back();
      where[now[i].slot] = i;
    }
    now.pop_back();
    cells[cur].pop_back();
    idx(s) = -1;
  }

  // The walls are gathered afresh at the next update.
  static void forget_walls(Cold& c) {
    c.walls_at[0] = c.walls_at[1] = FLT_MAX;
    c.nwalls = 0;
  }

  void set_final_approach(const Slot& s, Body& h, Cold& c, bool on) {
    if (c.final_approach == on) return;
    c.final_approach = on;
    apply_params(s, h, c);
  }

  void request(Cold& c, dtPolyRef ref, const float* pos, bool replan) {
    const bool listed = c.target == Target::Requesting || c.target == Target::Queued || c.target == Target::Planning;
    c.target_ref = ref;
    dtVcopy(c.target_pos, pos);
    c.replan = replan;
    c.target = Target::Requesting;
    if (!listed) requests.push_back(c.slot);
  }

  void reset_target(Body& h, Cold& c) {
    c.target = Target::None;
    c.target_ref = 0;
    dtVset(c.target_pos, 0, 0, 0);
    c.replan = false;
    dtVset(h.dvel, 0, 0, 0);
  }

  void halt(Slot& s) { halt(s, body(s), cold_of(s)); }
  void halt(Slot& s, Body& h, Cold& c) {
    set_final_approach(s, h, c, false);
    reset_target(h, c);
    dtVset(h.vel, 0, 0, 0);
    dtVset(h.dvel, 0, 0, 0);
  }

  static bool known_to_end(const Cold& c, const Corners& k) {
    if (c.target != Target::Valid || c.corridor.last() != c.target_ref) return false;
    return k.n == 0 || (k.flags[k.n - 1] & DT_STRAIGHTPATH_END);
  }

  static float path_remaining(const Cold& c, const Corners& k, const float* pos) {
    if (k.n == 0) return dtVdist(pos, c.target_pos);
    float d = 0;
    const float* prev = pos;
    for (int i = 0; i < k.n; ++i) {
      d += dtVdist(prev, &k.verts[3 * i]);
      prev = &k.verts[3 * i];
    }
    if (!known_to_end(c, k)) d += dtVdist(prev, c.target_pos);
    return d;
  }

  // Re-aims a move already under way without a new plan when the target only shifted a
  // little: the common case of chasing something that moves every frame.
  bool retarget(Cold& c, dtPolyRef ref, Vec3 target) {
    if (c.target == Target::Requesting || c.target == Target::Queued || c.target == Target::Planning) {
      // The plan under way ends in the same polygon, so only the end point changes.
      if (ref != c.target_ref) return false;
      dtVcopy(c.target_pos, fp(target));
      return true;
    }
    if (c.target != Target::Valid || c.corridor.last() != c.target_ref ||
        xz_distance(fp(target), c.target_pos) > kSlideRange)
      return false;
    float result[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    const dtStatus st = query->moveAlongSurface(c.corridor.last(), c.corridor.target(), fp(target), filter,
                                                result, visited, &nvisited, 16);
    if (dtStatusFailed(st) || nvisited == 0 || visited[nvisited - 1] != ref || xz_distance(result, fp(target)) > 1e-3f)
      return false;
    int npath = std::min(c.corridor.count(), kCorridorPolys);
    std::copy(c.corridor.path(), c.corridor.path() + npath, path_buf);
    npath = dtMergeCorridorEndMoved(path_buf, npath, kCorridorPolys, visited, nvisited);
    if (path_buf[npath - 1] != ref) return false;  // corridor full: plan afresh
    c.corridor.set(fp(target), path_buf, npath);
    c.target_ref = ref;
    dtVcopy(c.target_pos, fp(target));
    return true;
  }

  // A first guess from a short search, so the agent sets off at once; a full plan follows
  // when the guess does not reach the target.
  void quick_search(Cold& c, const float* pos) {
    const dtPolyRef* path = c.corridor.path();
    const int npath = c.corridor.count();
    dtPolyRef found[kQuickSearchPolys];
    int nfound = 0;
    float end[3];
    query->initSlicedFindPath(path[0], c.target_ref, pos, c.target_pos, filter);
    query->updateSlicedFindPath(kQuickSearchIters, nullptr);
    // A replan keeps to the path it has where it can; a new target heads straight for it.
    const dtStatus st = c.replan ? query->finalizeSlicedFindPathPartial(path, npath, found, &nfound, kQuickSearchPolys)
                                 : query->finalizeSlicedFindPath(found, &nfound, kQuickSearchPolys);
    if (dtStatusFailed(st) || nfound == 0) {
      nfound = 0;
    } else if (found[nfound - 1] != c.target_ref) {
      if (dtStatusFailed(query->closestPointOnPoly(found[nfound - 1], c.target_pos, end, nullptr))) nfound = 0;
    } else {
      dtVcopy(end, c.target_pos);
    }
    if (!nfound) {
      // Nothing found: the full plan starts from where the agent stands.
      dtVcopy(end, pos);
      found[0] = path[0];
      nfound = 1;
    }
    c.corridor.set(end, found, nfound);
    forget_walls(c);
    if (found[nfound - 1] == c.target_ref) {
      c.target = Target::Valid;
      c.replan_time = 0;
    } else {
      c.target = Target::Queued;
    }
  }

  // Puts a full plan in front of what the agent walked meanwhile.
  void take_plan(Slot& s, Cold& c) {
    const dtPolyRef* path = c.corridor.path();
    const int npath = c.corridor.count();
    float target[3];
    dtVcopy(target, c.target_pos);
    int nres = 0;
    const dtStatus st = path_queue.getPathResult(s.queue_ref, path_buf, &nres, kPathResult);
    s.queue_ref = DT_PATHQ_INVALID;
    // The plan starts where the guess ended; the agent walked on along the guess since.
    bool valid = !dtStatusFailed(st) && nres > 0 && npath > 0 && path[npath - 1] == path_buf[0];
    if (valid && npath > 1) {
      if ((npath - 1) + nres > kPathResult) nres = kPathResult - (npath - 1);
      std::memmove(path_buf + npath - 1, path_buf, sizeof(dtPolyRef) * nres);
      std::memcpy(path_buf, path, sizeof(dtPolyRef) * (npath - 1));
      nres += npath - 1;
      // Drop there-and-back steps where the guess and the plan overlap.
      for (int j = 1; j + 1 < nres; ++j)
        if (path_buf[j - 1] == path_buf[j + 1]) {
          std::memmove(path_buf + (j - 1), path_buf + (j + 1), sizeof(dtPolyRef) * (nres - (j + 1)));
          nres -= 2;
          j = std::max(0, j - 2);
        }
    }
    // What the corridor cannot hold is planned again once the agent nears the end of it.
    nres = std::min(nres, kCorridorPolys);
    if (valid && path_buf[nres - 1] != c.target_ref) {
      float nearest[3];
      valid = dtStatusSucceed(query->closestPointOnPoly(path_buf[nres - 1], target, nearest, nullptr));
      if (valid) dtVcopy(target, nearest);
    }
    if (valid) {
      c.corridor.set(target, path_buf, nres);
      forget_walls(c);
      c.target = Target::Valid;
    } else {
      c.target = Target::Failed;
    }
    c.replan_time = 0;
  }

  // Path work for the agents that have some: first guesses, full plans in flight, results.
  void update_requests() {
    for (uint32_t slot : requests) {
      Slot& s = slots[slot];
      if (idx(s) < 0) continue;
      Cold& c = cold_of(s);
      if (c.target == Target::Requesting) quick_search(c, body(s).pos);
    }
    // Oldest requests first into the queue.
    std::stable_sort(requests.begin(), requests.end(), [&](uint32_t a, uint32_t b) {
      const Slot &sa = slots[a], &sb = slots[b];
      const float ta = idx(sa) >= 0 ? cold_of(sa).replan_time : 0, tb = idx(sb) >= 0 ? cold_of(sb).replan_time : 0;
      return ta > tb;
    });
    int in_flight = 0;
    for (uint32_t slot : requests) {
      Slot& s = slots[slot];
      if (idx(s) >= 0 && cold_of(s).target == Target::Planning) ++in_flight;
    }
    for (uint32_t slot : requests) {
      if (in_flight >= kQueueInFlight) break;
      Slot& s = slots[slot];
      if (idx(s) < 0) continue;
      Cold& c = cold_of(s);
      if (c.target != Target::Queued) continue;
      s.queue_ref = path_queue.request(c.corridor.last(), c.target_ref, c.corridor.target(), c.target_pos,
                                       filter);
      if (s.queue_ref != DT_PATHQ_INVALID) {
        c.target = Target::Planning;
        ++in_flight;
      }
    }
    path_queue.update(kQueueIters);
    for (uint32_t slot : requests) {
      Slot& s = slots[slot];
      if (idx(s) < 0) continue;
      Cold& c = cold_of(s);
      if (c.target != Target::Planning) continue;
      const dtStatus st = path_queue.getRequestStatus(s.queue_ref);
      if (dtStatusFailed(st)) {
        s.queue_ref = DT_PATHQ_INVALID;
        c.target = c.ncorners ? Target::Valid : Target::Failed;
        c.replan_time = 0;
      } else if (dtStatusSucceed(st)) {
        take_plan(s, c);
      }
    }
    std::erase_if(requests, [&](uint32_t slot) {
      const Slot& s = slots[slot];
      if (!s.used || idx(s) < 0) return true;
      const Target t = cold_of(s).target;
      return t != Target::Requesting && t != Target::Queued && t != Target::Planning;
    });
  }

  // One agent's whole step: path upkeep, walls and neighbours, corners, steering, avoidance,
  // the move, the push out of the others and the move along the mesh. Reads the agent at `i`
  // of the copy being read, writes it at `k` of the other.
  void step(int i, int k, float dt, int64_t* topology_best, float* topology_wait) {
    const std::vector<Body>& was = bodies[cur];
    Body h = was[i];
    Cold& c = cold[h.cold];
    const bool has_target = c.target != Target::None && c.target != Target::Failed;
    if (c.target == Target::Valid) {
      c.replan_time += dt;
      // The corridor held only part of the way: extend it before its end is reached.
      if (c.replan_time > kReplanDelay && c.corridor.count() < kLookAhead &&
          c.corridor.last() != c.target_ref) {
        float target[3];
        dtVcopy(target, c.target_pos);
        request(c, c.target_ref, target, true);
      }
    }
    if (has_target) {
      c.topology_time += dt;
      if (c.topology_time >= kTopologyInterval && c.topology_time > *topology_wait) {
        *topology_wait = c.topology_time;
        *topology_best = c.slot;
      }
    }

    // Walls: refreshed once the agent has gone a quarter of its look-out range.
    const float range = query_range(h.radius);
    if (dtSqr(h.pos[0] - c.walls_at[0]) + dtSqr(h.pos[2] - c.walls_at[1]) > dtSqr(range * 0.25f)) {
      c.nwalls = static_cast<uint8_t>(c.walls.update(c.corridor.first(), h.pos, range, *query, filter));
      c.walls_at[0] = h.pos[0];
      c.walls_at[1] = h.pos[2];
    }

    // Neighbours, as they stood.
    uint16_t neis[kMaxNeighbours];
    float dists[kMaxNeighbours];
    int n = 0;
    grid.query(h.pos, range, [&](uint16_t j) {
      if (j == i) return;
      const Body& p = was[j];
      if (std::fabs(h.pos[1] - p.pos[1]) >= (h.height + p.height) * 0.5f) return;
      const float dx = h.pos[0] - p.pos[0], dz = h.pos[2] - p.pos[2];
      const float d2 = dx * dx + dz * dz;
      if (d2 > range * range) return;
      n = add_neighbour(j, d2, neis, dists, n);
    });

    float dvel[3] = {0, 0, 0};
    Corners corners;
    if (has_target) {
      dtPolyRef corner_polys[kMaxCorners];
      corners.n = c.corridor.find_corners(corners.verts, corners.flags, corner_polys, kMaxCorners, *query);
      c.ncorners = corners.n;
      // Cuts the corner after next when it is in plain sight.
      if (corners.n > 0)
        c.corridor.optimize_visibility(&corners.verts[std::min(1, corners.n - 1) * 3], optimize_range(h.radius), *query,
                                       filter);
      smooth_steer(corners, h.pos, dvel);
      // Slows down for the end of the path.
      const float slow_radius = h.radius * 2;
      const float scale = slow_radius > 0 ? distance_to_goal(corners, h.pos, slow_radius) / slow_radius : 1.0f;
      c.desired_speed = c.max_speed;
      dtVscale(dvel, dvel, c.desired_speed * scale);

      if (h.avoid) {
        // Apart from the neighbours, more the closer they are.
        const float inv_range = 1.0f / range;
        float w = 0, away[3] = {0, 0, 0};
        for (int m = 0; m < n; ++m) {
          const Body& p = was[neis[m]];
          float diff[3];
          dtVsub(diff, h.pos, p.pos);
          diff[1] = 0;
          const float d2 = dtVlenSqr(diff);
          if (d2 < 0.00001f || d2 > range * range) continue;
          const float d = std::sqrt(d2);
          dtVmad(away, away, diff, kSeparationWeight * (1.0f - dtSqr(d * inv_range)) / d);
          w += 1.0f;
        }
        if (w > 0.0001f) {
          dtVmad(dvel, dvel, away, 1.0f / w);
          const float speed2 = dtVlenSqr(dvel), desired2 = dtSqr(c.desired_speed);
          if (speed2 > desired2) dtVscale(dvel, dvel, desired2 / speed2);
        }
      }
      dtVcopy(h.dvel, dvel);
    } else {
      dtVcopy(dvel, h.dvel);
    }

    float nvel[3];
    if (h.avoid) {
      avoidance->reset();
      for (int m = 0; m < n; ++m) {
        const Body& p = was[neis[m]];
        avoidance->addCircle(p.pos, p.radius, p.vel, p.dvel);
      }
      for (int m = 0; m < c.nwalls; ++m) {
        float a[3], b[3];
        c.walls.segment(m, h.pos[1], a, b);
        if (dtTriArea2D(h.pos, a, b) < 0.0f) continue;
        avoidance->addSegment(a, b);
      }
      avoidance->sampleVelocityAdaptive(h.pos, h.radius, c.desired_speed, h.vel, h.dvel, nvel, &avoid_params);
    } else {
      dtVcopy(nvel, h.dvel);
    }

    // Acceleration is limited; then the step.
    const float max_delta = c.max_accel * dt;
    float dv[3];
    dtVsub(dv, nvel, h.vel);
    const float ds = dtVlen(dv);
    if (ds > max_delta) dtVscale(dv, dv, max_delta / ds);
    dtVadd(h.vel, h.vel, dv);
    if (dtVlen(h.vel) > 0.0001f)
      dtVmad(h.pos, h.pos, h.vel, dt);
    else
      dtVset(h.vel, 0, 0, 0);

    collide(h, i, neis, n, dt);
    settle(h, c, corners);
    bodies[1 - cur][k] = h;
    cells[1 - cur][k] = pack_cell(h.pos);
    where[h.slot] = k;
  }

  // Pushed out of the neighbours it overlaps, a share of the overlap each round. Each agent
  // takes its own half of every overlap, against where the neighbours are headed this step
  // (the snapshot moved on by its velocity), so no pass over the whole crowd is needed.
  void collide(Body& h, int i, const uint16_t* neis, int n, float dt) {
    const std::vector<Body>& was = bodies[cur];
    float at[kMaxNeighbours][2];
    for (int k = 0; k < n; ++k) {
      const Body& p = was[neis[k]];
      at[k][0] = p.pos[0] + p.vel[0] * dt;
      at[k][1] = p.pos[2] + p.vel[2] * dt;
    }
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
      float d[2] = {0, 0}, w = 0;
      for (int k = 0; k < n; ++k) {
        float dx = h.pos[0] - at[k][0], dz = h.pos[2] - at[k][1];
        float dist = dx * dx + dz * dz;
        const float reach = h.radius + was[neis[k]].radius;
        if (dist > reach * reach) continue;
        dist = std::sqrt(dist);
        float push;
        if (dist < 0.0001f) {
          // On top of each other: part sideways to their headings, each its own way.
          const float side = i > neis[k] ? -1.0f : 1.0f;
          dx = side * h.dvel[2];
          dz = -side * h.dvel[0];
          push = 0.01f;
        } else {
          push = (1.0f / dist) * ((reach - dist) * 0.5f) * kCollisionResolve;
        }
        d[0] += dx * push;
        d[1] += dz * push;
        w += 1.0f;
      }
      if (w < 0.0001f) break;
      h.pos[0] += d[0] / w;
      h.pos[2] += d[1] / w;
    }
  }

  // The wanted move, kept on the mesh; then arrival and the last stretch.
  void settle(Body& h, Cold& c, const Corners& corners) {
    c.corridor.move_position(h.pos, *query, filter);
    dtVcopy(h.pos, c.corridor.pos());
    if (c.target == Target::None || c.target == Target::Failed) c.corridor.reset(c.corridor.first(), h.pos);

    if (c.mode != Mode::Moving) return;
    if (c.target == Target::Failed) {
      halt(slots[c.slot], h, c);
      c.mode = Mode::Idle;
      c.remaining = 0;
      return;
    }
    c.remaining = path_remaining(c, corners, h.pos);
    const bool to_end = known_to_end(c, corners);
    const float arrive = std::max(c.stopping + kDistanceSlack, kMinArrival);
    if (to_end && c.remaining <= arrive) {
      halt(slots[c.slot], h, c);
      c.mode = Mode::Arrived;
      return;
    }
    // Where steering starts slowing down for the end.
    const bool last_stretch = to_end && c.remaining <= 2 * h.radius + c.stopping;
    if (last_stretch != c.final_approach) set_final_approach(slots[c.slot], h, c, last_stretch);
  }

  // The order agents are visited in, and written back in: along a curve through the ground
  // cells, so agents visited one after another read the same part of the mesh and each other
  // from the cache. Agents move little between updates, so the sort mostly finds them in place.
  void ground_order() {
    const std::vector<uint32_t>& at = cells[cur];
    const size_t n = at.size();
    order.resize(n);
    for (size_t i = 0; i < n; ++i) order[i] = {morton(at[i]), static_cast<uint32_t>(i)};
    for (size_t i = 1; i < n; ++i) {
      const auto item = order[i];
      size_t j = i;
      for (; j > 0 && order[j - 1].first > item.first; --j) order[j] = order[j - 1];
      order[j] = item;
    }
  }

  void update(float dt) {
    update_requests();
    if (topology_slot >= 0) {
      const Slot& s = slots[topology_slot];
      if (s.used && idx(s) >= 0) {
        Cold& c = cold_of(s);
        if (c.target != Target::None && c.target != Target::Failed) c.corridor.optimize_topology(*query, filter);
        c.topology_time = 0;
      }
      topology_slot = -1;
    }

    const int n = static_cast<int>(bodies[cur].size());
    ground_order();
    grid.build(cells[cur]);
    bodies[1 - cur].resize(n);
    cells[1 - cur].resize(n);
    float topology_wait = 0;
    // Back and forth on alternate updates: what the last update read last is then read
    // first, while the cache still holds it.
    backwards = !backwards;
    for (int visit = 0; visit < n; ++visit) {
      const int k = backwards ? n - 1 - visit : visit;
      step(static_cast<int>(order[k].second), k, dt, &topology_slot, &topology_wait);
    }
    cur = 1 - cur;
  }
};

NavCrowd::NavCrowd(std::shared_ptr<const NavMesh> mesh, const NavCrowdSettings& settings)
    : impl_(std::make_unique<Impl>()) {
  Impl& im = *impl_;
  im.mesh = std::move(mesh);
  im.settings = settings;
  if (!im.mesh || im.mesh->empty()) {
    im.error = "no navmesh";
    return;
  }
  const Vec3 e = settings.search_extents;
  if (settings.max_agents < 1 || settings.max_agents > kMaxAgentsLimit || !std::isfinite(settings.max_agent_radius) ||
      settings.max_agent_radius <= 0 || !bounded(e) || e.x <= 0 || e.y <= 0 || e.z <= 0) {
    im.error = "crowd settings out of range";
    return;
  }
  im.nm = im.mesh->impl_.get();
  im.filter = &im.nm->filter;
  // Detour's queries and path queue only read the mesh, though they ask for a mutable one.
  dtNavMesh* nav = const_cast<dtNavMesh*>(im.nm->nav.get());
  im.query.reset(dtAllocNavMeshQuery());
  im.avoidance.reset(dtAllocObstacleAvoidanceQuery());
  im.cold.reset(new (std::nothrow) Cold[settings.max_agents]);
  bool ok = im.query && im.avoidance && im.cold && dtStatusSucceed(im.query->init(nav, kCrowdQueryNodes)) &&
            im.avoidance->init(kMaxNeighbours, 8) && im.path_queue.init(kPathResult, kQueueNodes, nav);
  if (!ok) {
    im.error = "crowd set-up failed (out of memory?)";
    return;
  }
  for (int i = settings.max_agents - 1; i >= 0; --i) im.free_cold.push_back(static_cast<uint32_t>(i));
  for (int i = 0; i < 2; ++i) {
    im.bodies[i].reserve(settings.max_agents);
    im.cells[i].reserve(settings.max_agents);
  }
  // The lightest adaptive sampling: a crowd converging on the player spends most of its
  // update here, and animals need no finer steering.
  dtObstacleAvoidanceParams& av = im.avoid_params;
  av.velBias = 0.5f;
  av.weightDesVel = 2.0f;
  av.weightCurVel = 0.75f;
  av.weightSide = 0.75f;
  av.weightToi = 2.5f;
  av.horizTime = 2.5f;
  av.gridSize = 33;
  av.adaptiveDivs = 5;
  av.adaptiveRings = 2;
  av.adaptiveDepth = 1;
  im.ready = true;
}

NavCrowd::~NavCrowd() = default;

bool NavCrowd::ok() const { return impl_->ready; }
const std::string& NavCrowd::last_error() const { return impl_->error; }
const NavMesh* NavCrowd::mesh() const { return impl_->mesh.get(); }

NavAgentId NavCrowd::add_agent(Vec3 position, const NavAgentParams& params) {
  Impl& im = *impl_;
  if (!im.ready) {
    im.fail("crowd not set up");
    return {};
  }
  if (std::string why = check_params(params, im.settings.max_agent_radius); !why.empty()) {
    im.fail(why);
    return {};
  }
  uint32_t slot;
  if (!im.free_slots.empty()) {
    slot = im.free_slots.back();
    im.free_slots.pop_back();
  } else {
    slot = static_cast<uint32_t>(im.slots.size());
    im.slots.emplace_back();
    im.where.push_back(-1);
  }
  Slot& s = im.slots[slot];
  s.params = params;
  if (!im.place(s, slot, position)) {
    im.free_slots.push_back(slot);
    return {};
  }
  s.used = true;
  ++im.count;
  return {slot, s.generation};
}

void NavCrowd::remove_agent(NavAgentId id) {
  Slot* s = impl_->get(id);
  if (!s) return;
  if (impl_->idx(*s) >= 0) impl_->unplace(*s);
  const uint32_t next_generation = s->generation + 1;
  *s = Slot();
  s->generation = next_generation;
  impl_->free_slots.push_back(id.slot);
  --impl_->count;
}

bool NavCrowd::contains(NavAgentId id) const { return impl_->get(id) != nullptr; }
int NavCrowd::agent_count() const { return impl_->count; }

bool NavCrowd::set_destination(NavAgentId id, Vec3 target) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (impl_->idx(*s) < 0) return im.fail("agent is disabled");
  if (!finite(target)) return im.fail("destination is not finite");
  Vec3 goal;
  const dtPolyRef ref = im.nm->nearest(target, im.settings.search_extents, &goal);
  if (!ref) return im.fail("destination is off the navmesh");
  Cold& c = im.cold_of(*s);
  const dtPolyRef here = c.corridor.first();
  if (!here || im.nm->island_of(here) != im.nm->island_of(ref)) return im.fail("destination cannot be reached");

  s->destination = goal;
  const float* at = im.body(*s).pos;
  const float straight = distance(vec(at), goal);
  if (straight <= s->params.stopping_distance + kDistanceSlack) {
    float t = 0, normal[3];
    dtPolyRef visited[32];
    int nvisited = 0;
    if (dtStatusSucceed(im.query->raycast(here, at, fp(goal), im.filter, &t, normal, visited, &nvisited, 32)) &&
        t > 1.0f) {
      im.halt(*s);
      c.mode = Mode::Arrived;
      c.remaining = straight;
      return true;
    }
  }
  const bool slid = c.mode == Mode::Moving && im.retarget(c, ref, goal);
  if (!slid) {
    im.request(c, ref, fp(goal), false);
    c.remaining = straight;
  }
  c.mode = Mode::Moving;
  return true;
}

void NavCrowd::stop(NavAgentId id) {
  Slot* s = impl_->get(id);
  if (!s) return;
  if (impl_->idx(*s) < 0) return;
  impl_->halt(*s);
  Cold& c = impl_->cold_of(*s);
  c.mode = Mode::Idle;
  c.remaining = 0;
}

bool NavCrowd::set_params(NavAgentId id, const NavAgentParams& params) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (std::string why = check_params(params, im.settings.max_agent_radius); !why.empty()) return im.fail(why);
  s->params = params;
  if (impl_->idx(*s) >= 0) im.apply_params(*s);
  return true;
}

bool NavCrowd::set_speed(NavAgentId id, float speed) {
  const Slot* s = impl_->get_or_fail(id);
  if (!s) return false;
  NavAgentParams p = s->params;
  p.speed = speed;
  return set_params(id, p);
}

bool NavCrowd::set_stopping_distance(NavAgentId id, float d) {
  const Slot* s = impl_->get_or_fail(id);
  if (!s) return false;
  NavAgentParams p = s->params;
  p.stopping_distance = d;
  return set_params(id, p);
}

NavAgentParams NavCrowd::params(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s ? s->params : NavAgentParams{};
}

bool NavCrowd::set_enabled(NavAgentId id, bool on) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (on == (impl_->idx(*s) >= 0)) return true;
  if (!on) {
    im.unplace(*s);
    return true;
  }
  return im.place(*s, id.slot, s->position);
}

bool NavCrowd::enabled(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s && impl_->idx(*s) >= 0;
}

bool NavCrowd::warp(NavAgentId id, Vec3 position) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (!finite(position)) return im.fail("warp position is not finite");
  if (impl_->idx(*s) < 0) {
    s->position = position;
    return true;
  }
  if (!im.nm->nearest(position, im.settings.search_extents, nullptr))
    return im.fail("warp position is off the navmesh");
  const Vec3 old = vec(im.body(*s).pos);
  im.unplace(*s);
  if (im.place(*s, id.slot, position)) return true;
  // Its own room was just freed, so this cannot fail for want of it.
  im.place(*s, id.slot, old);
  return false;
}

NavAgentState NavCrowd::state(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  if (!s) return NavAgentState::Invalid;
  if (impl_->idx(*s) < 0) return NavAgentState::Disabled;
  switch (impl_->cold_of(*s).mode) {
    case Mode::Idle: return NavAgentState::Idle;
    case Mode::Arrived: return NavAgentState::Arrived;
    case Mode::Moving: break;
  }
  return impl_->cold_of(*s).target == Target::Valid ? NavAgentState::Moving : NavAgentState::Pending;
}

Vec3 NavCrowd::position(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  if (!s) return {};
  return impl_->idx(*s) >= 0 ? vec(impl_->body(*s).pos) : s->position;
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s && impl_->idx(*s) >= 0 ? vec(impl_->body(*s).vel) : Vec3{};
}

Vec3 NavCrowd::destination(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s ? s->destination : Vec3{};
}

float NavCrowd::remaining_distance(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  if (!s || impl_->idx(*s) < 0) return 0.0f;
  const Cold& c = impl_->cold_of(*s);
  return c.mode != Mode::Idle ? c.remaining : 0.0f;
}

bool NavCrowd::has_path(NavAgentId id) const {
  const NavAgentState st = state(id);
  return st == NavAgentState::Moving || st == NavAgentState::Pending;
}

bool NavCrowd::path_pending(NavAgentId id) const { return state(id) == NavAgentState::Pending; }

void NavCrowd::update(float dt) {
  Impl& im = *impl_;
  if (!im.ready || !std::isfinite(dt) || dt <= 0) return;
  im.update(dt);
}

}  // namespace tl
