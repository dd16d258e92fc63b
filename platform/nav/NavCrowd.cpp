#include "platform/nav/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <cfloat>
#include <cmath>

#include "platform/nav/NavMeshImpl.h"

namespace tl {

using namespace nav_detail;

namespace {

constexpr int kMaxAgentsLimit = 4096;
// dtCrowd gives every corridor room for this many polygons.
constexpr int kCorridorPolys = 256;
// A destination that moved no further than this slides the path end instead of replanning,
// so a chaser re-aimed every frame keeps a steady path.
constexpr float kSlideRange = 2.0f;
// Float slack for "exactly at the stopping distance".
constexpr float kDistanceSlack = 1e-3f;
// dtCrowd stops steering within 1 cm of the path end, so a stopping distance of zero
// arrives from a little further.
constexpr float kMinArrival = 0.02f;

struct CrowdDeleter {
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

enum class Mode { Idle, Moving, Arrived };

struct Slot {
  uint32_t generation = 0;
  bool used = false;
  int index = -1;  // in the dtCrowd; -1 while disabled
  NavAgentParams params;
  Vec3 position;  // kept while disabled
  Vec3 destination;
  Mode mode = Mode::Idle;
  float remaining = 0;
  bool final_approach = false;
};

float xz_distance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

std::string check_params(const NavAgentParams& p, float max_radius) {
  // Far beyond anything an animal does; much larger values overflow dtCrowd's arithmetic.
  auto ok = [](float v, float most) { return std::isfinite(v) && v >= 0 && v <= most; };
  if (!ok(p.radius, max_radius))
    return "agent radius must be 0.." + std::to_string(max_radius) + " (the crowd's largest)";
  if (!ok(p.height, 100) || p.height == 0) return "agent height must be in (0, 100] m";
  if (!ok(p.speed, 1000)) return "agent speed must be in 0..1000 m/s";
  if (!ok(p.acceleration, 1e5f)) return "agent acceleration must be in 0..1e5 m/s2";
  if (!ok(p.stopping_distance, 1e4f)) return "stopping distance must be in 0..1e4 m";
  return {};
}

dtCrowdAgentParams to_detour(const NavAgentParams& p, bool final_approach = false) {
  dtCrowdAgentParams d{};
  d.radius = p.radius;
  d.height = p.height;
  d.maxAcceleration = p.acceleration;
  d.maxSpeed = p.speed;
  d.collisionQueryRange = std::max(p.radius * 12.0f, 1.0f);
  d.pathOptimizationRange = std::max(p.radius * 30.0f, 5.0f);
  d.separationWeight = 2.0f;
  d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Near the end dtCrowd slows down, and then avoidance (which also shies away from the
  // mesh edge) and separation from standing neighbours can hold an agent short of its goal
  // for good. The last stretch is steered straight; collisions still keep agents apart.
  if (p.avoid_others && !final_approach) d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  d.obstacleAvoidanceType = 0;
  d.queryFilterType = 0;
  return d;
}

}  // namespace

struct NavCrowd::Impl {
  std::shared_ptr<const NavMesh> mesh;
  const NavMesh::Impl* nm = nullptr;
  NavCrowdSettings settings;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  int count = 0;
  std::string error;

  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
  Slot* get(NavAgentId id) {
    if (!crowd || id.slot >= slots.size()) return nullptr;
    Slot& s = slots[id.slot];
    return s.used && s.generation == id.generation ? &s : nullptr;
  }
  const Slot* get(NavAgentId id) const { return const_cast<Impl*>(this)->get(id); }
  Slot* get_or_fail(NavAgentId id) {
    Slot* s = get(id);
    if (!s) fail(crowd ? "no such agent (removed or never added)" : "crowd not set up: " + error);
    return s;
  }

  // Snaps and adds to the dtCrowd.
  bool place(Slot& s, Vec3 pos) {
    Vec3 on_mesh;
    if (!finite(pos)) return fail("agent position is not finite");
    if (!nm->nearest(pos, settings.search_extents, &on_mesh)) return fail("agent position is off the navmesh");
    const dtCrowdAgentParams p = to_detour(s.params);
    const int index = crowd->addAgent(fp(on_mesh), &p);
    s.final_approach = false;
    if (index < 0) return fail("crowd is full (" + std::to_string(settings.max_agents) + " agents)");
    s.index = index;
    s.position = on_mesh;
    s.mode = Mode::Idle;
    s.remaining = 0;
    return true;
  }

  void unplace(Slot& s) {
    s.position = vec(crowd->getAgent(s.index)->npos);
    crowd->removeAgent(s.index);
    s.index = -1;
    s.mode = Mode::Idle;
    s.remaining = 0;
  }

  void set_final_approach(Slot& s, bool on) {
    if (s.final_approach == on || s.index < 0) return;
    s.final_approach = on;
    const dtCrowdAgentParams p = to_detour(s.params, on);
    crowd->updateAgentParameters(s.index, &p);
  }

  void halt(Slot& s) {
    set_final_approach(s, false);
    crowd->resetMoveTarget(s.index);
    dtCrowdAgent* ag = crowd->getEditableAgent(s.index);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
  }

  static bool known_to_end(const dtCrowdAgent* ag) {
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getLastPoly() != ag->targetRef) return false;
    return ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
  }

  static float path_remaining(const dtCrowdAgent* ag) {
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->targetPos);
    float d = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      d += dtVdist(prev, &ag->cornerVerts[3 * i]);
      prev = &ag->cornerVerts[3 * i];
    }
    if (!known_to_end(ag)) d += dtVdist(prev, ag->targetPos);
    return d;
  }

  // Re-aims a move already under way without a new plan when the target only shifted a
  // little: the common case of chasing something that moves every frame.
  bool retarget(dtCrowdAgent* ag, dtPolyRef ref, Vec3 target) {
    const unsigned char ts = ag->targetState;
    if (ts == DT_CROWDAGENT_TARGET_REQUESTING || ts == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
        ts == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
      // The plan under way ends in the same polygon, so only the end point changes.
      if (ref != ag->targetRef) return false;
      dtVcopy(ag->targetPos, fp(target));
      return true;
    }
    if (ts != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getLastPoly() != ag->targetRef ||
        xz_distance(fp(target), ag->targetPos) > kSlideRange)
      return false;
    float result[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    const dtStatus st = nm->query->moveAlongSurface(ag->corridor.getLastPoly(), ag->corridor.getTarget(), fp(target),
                                                    &nm->filter, result, visited, &nvisited, 16);
    if (dtStatusFailed(st) || nvisited == 0 || visited[nvisited - 1] != ref || xz_distance(result, fp(target)) > 1e-3f)
      return false;
    dtPolyRef path[kCorridorPolys];
    int npath = std::min(ag->corridor.getPathCount(), kCorridorPolys);
    std::copy(ag->corridor.getPath(), ag->corridor.getPath() + npath, path);
    npath = dtMergeCorridorEndMoved(path, npath, kCorridorPolys, visited, nvisited);
    if (path[npath - 1] != ref) return false;  // corridor full: plan afresh
    ag->corridor.setCorridor(fp(target), path, npath);
    ag->targetRef = ref;
    dtVcopy(ag->targetPos, fp(target));
    return true;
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
  im.crowd.reset(dtAllocCrowd());
  // dtCrowd only reads the mesh, though it asks for a mutable one.
  if (!im.crowd ||
      !im.crowd->init(settings.max_agents, settings.max_agent_radius, const_cast<dtNavMesh*>(im.nm->nav.get()))) {
    im.crowd.reset();
    im.error = "crowd set-up failed (out of memory?)";
    return;
  }
  im.crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);
  im.crowd->getEditableFilter(0)->setExcludeFlags(0);
  // The lightest adaptive sampling: a crowd converging on the player spends most of its
  // update here, and animals need no finer steering.
  dtObstacleAvoidanceParams av = *im.crowd->getObstacleAvoidanceParams(0);
  av.velBias = 0.5f;
  av.adaptiveDivs = 5;
  av.adaptiveRings = 2;
  av.adaptiveDepth = 1;
  im.crowd->setObstacleAvoidanceParams(0, &av);
}

NavCrowd::~NavCrowd() = default;

bool NavCrowd::ok() const { return impl_->crowd != nullptr; }
const std::string& NavCrowd::last_error() const { return impl_->error; }
const NavMesh* NavCrowd::mesh() const { return impl_->mesh.get(); }

NavAgentId NavCrowd::add_agent(Vec3 position, const NavAgentParams& params) {
  Impl& im = *impl_;
  if (!im.crowd) {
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
  }
  Slot& s = im.slots[slot];
  s.params = params;
  if (!im.place(s, position)) {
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
  if (s->index >= 0) impl_->crowd->removeAgent(s->index);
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
  if (s->index < 0) return im.fail("agent is disabled");
  if (!finite(target)) return im.fail("destination is not finite");
  Vec3 goal;
  const dtPolyRef ref = im.nm->nearest(target, im.settings.search_extents, &goal);
  if (!ref) return im.fail("destination is off the navmesh");
  dtCrowdAgent* ag = im.crowd->getEditableAgent(s->index);
  const dtPolyRef here = ag->corridor.getFirstPoly();
  if (!here || im.nm->island_of(here) != im.nm->island_of(ref)) return im.fail("destination cannot be reached");

  s->destination = goal;
  const Vec3 pos = vec(ag->npos);
  const float straight = distance(pos, goal);
  if (straight <= s->params.stopping_distance + kDistanceSlack) {
    float t = 0, normal[3];
    dtPolyRef visited[32];
    int nvisited = 0;
    if (dtStatusSucceed(im.nm->query->raycast(here, ag->npos, fp(goal), &im.nm->filter, &t, normal, visited,
                                              &nvisited, 32)) &&
        t > 1.0f) {
      im.halt(*s);
      s->mode = Mode::Arrived;
      s->remaining = straight;
      return true;
    }
  }
  const bool slid = s->mode == Mode::Moving && im.retarget(ag, ref, goal);
  if (!slid) {
    if (!im.crowd->requestMoveTarget(s->index, ref, fp(goal))) return im.fail("move request refused");
    s->remaining = straight;
  }
  s->mode = Mode::Moving;
  return true;
}

void NavCrowd::stop(NavAgentId id) {
  Slot* s = impl_->get(id);
  if (!s) return;
  if (s->index >= 0) impl_->halt(*s);
  s->mode = Mode::Idle;
  s->remaining = 0;
}

bool NavCrowd::set_params(NavAgentId id, const NavAgentParams& params) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (std::string why = check_params(params, im.settings.max_agent_radius); !why.empty()) return im.fail(why);
  s->params = params;
  if (s->index >= 0) {
    const dtCrowdAgentParams p = to_detour(params, s->final_approach);
    im.crowd->updateAgentParameters(s->index, &p);
  }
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
  if (on == (s->index >= 0)) return true;
  if (!on) {
    im.unplace(*s);
    return true;
  }
  return im.place(*s, s->position);
}

bool NavCrowd::enabled(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s && s->index >= 0;
}

bool NavCrowd::warp(NavAgentId id, Vec3 position) {
  Impl& im = *impl_;
  Slot* s = im.get_or_fail(id);
  if (!s) return false;
  if (!finite(position)) return im.fail("warp position is not finite");
  if (s->index < 0) {
    s->position = position;
    return true;
  }
  if (!im.nm->nearest(position, im.settings.search_extents, nullptr))
    return im.fail("warp position is off the navmesh");
  const Vec3 old = vec(im.crowd->getAgent(s->index)->npos);
  im.unplace(*s);
  if (im.place(*s, position)) return true;
  // Its own index was just freed, so this only fails if memory does.
  im.place(*s, old);
  return false;
}

NavAgentState NavCrowd::state(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  if (!s) return NavAgentState::Invalid;
  if (s->index < 0) return NavAgentState::Disabled;
  switch (s->mode) {
    case Mode::Idle: return NavAgentState::Idle;
    case Mode::Arrived: return NavAgentState::Arrived;
    case Mode::Moving: break;
  }
  return impl_->crowd->getAgent(s->index)->targetState == DT_CROWDAGENT_TARGET_VALID ? NavAgentState::Moving
                                                                                     : NavAgentState::Pending;
}

Vec3 NavCrowd::position(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  if (!s) return {};
  return s->index >= 0 ? vec(impl_->crowd->getAgent(s->index)->npos) : s->position;
}

Vec3 NavCrowd::velocity(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s && s->index >= 0 ? vec(impl_->crowd->getAgent(s->index)->vel) : Vec3{};
}

Vec3 NavCrowd::destination(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s ? s->destination : Vec3{};
}

float NavCrowd::remaining_distance(NavAgentId id) const {
  const Slot* s = impl_->get(id);
  return s && s->index >= 0 && s->mode != Mode::Idle ? s->remaining : 0.0f;
}

bool NavCrowd::has_path(NavAgentId id) const {
  const NavAgentState st = state(id);
  return st == NavAgentState::Moving || st == NavAgentState::Pending;
}

bool NavCrowd::path_pending(NavAgentId id) const { return state(id) == NavAgentState::Pending; }

void NavCrowd::update(float dt) {
  Impl& im = *impl_;
  if (!im.crowd || !std::isfinite(dt) || dt <= 0) return;
  im.crowd->update(dt, nullptr);
  for (Slot& s : im.slots) {
    if (!s.used || s.index < 0 || s.mode != Mode::Moving) continue;
    const dtCrowdAgent* ag = im.crowd->getAgent(s.index);
    if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
      im.halt(s);
      s.mode = Mode::Idle;
      s.remaining = 0;
      continue;
    }
    s.remaining = Impl::path_remaining(ag);
    const bool to_end = Impl::known_to_end(ag);
    const float arrive = std::max(s.params.stopping_distance + kDistanceSlack, kMinArrival);
    if (to_end && s.remaining <= arrive) {
      im.halt(s);
      s.mode = Mode::Arrived;
      continue;
    }
    // Where dtCrowd starts slowing down for the end.
    im.set_final_approach(s, to_end && s.remaining <= 2 * s.params.radius + s.params.stopping_distance);
  }
}

}  // namespace tl
