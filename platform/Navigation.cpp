/*
 * Bakes a scene's colliders into a navmesh and walks agents across it. Gathered triangles and
 * boxes pass through a cache keyed by their hash, and the resulting mesh goes to the scene's
 * NavigationSystem, which builds a crowd on it. A component joins that crowd when set_destination
 * or warp first needs it, and from then on after_frame reconciles object and crowd in both
 * directions. A mesh must be in place before destinations are given, since set_destination fails
 * without one.
 */
#include "platform/Navigation.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/Physics.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshData.h"
#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMeshBuilder.h"

namespace tl {

TL_DESCRIBE(NavMeshAgent) {
  t.field("speed", &NavMeshAgent::speed)
      .field("stoppingDistance", &NavMeshAgent::stopping_distance)
      .field("acceleration", &NavMeshAgent::acceleration);
}

namespace {
// Meshes baked this run, by the hash of their inputs: a level replayed bakes nothing.
std::mutex g_cache_mu;
// Both uses hold g_cache_mu while they touch the map, and new ones must too.
std::map<uint64_t, std::shared_ptr<const NavMesh>>& mesh_cache() {
  static std::map<uint64_t, std::shared_ptr<const NavMesh>> m;
  return m;
}
}  // namespace

std::shared_ptr<const NavMesh> bake_navmesh_cached(const NavGeometry& g, std::string* error) {
  NavBuildSettings settings;
  uint64_t h = NavMeshBuilder::input_hash(g, settings);
  {
    std::lock_guard<std::mutex> lock(g_cache_mu);
    auto it = mesh_cache().find(h);
    if (it != mesh_cache().end()) return it->second;
  }
  // The lock is not held during the bake, so lookups from other threads need not wait for it. A
  // failed bake stores nothing, and the same input is tried again on the next call.
  NavBakeResult r = NavMeshBuilder::bake(g, settings);
  if (!r.ok()) {
    if (error) *error = r.error;
    return nullptr;
  }
  auto mesh = std::make_shared<const NavMesh>(std::move(r.mesh));
  std::lock_guard<std::mutex> lock(g_cache_mu);
  mesh_cache()[h] = mesh;
  return mesh;
}

// Components refer to crowd agents through agent_id, a key into ids_. Keys start at 1 and are not
// reused, which leaves 0 free to mean "not placed".
class NavigationSystem : public SceneSystem {
 public:
  explicit NavigationSystem(Scene& s) : scene_(s) {}

  void set_mesh(std::shared_ptr<const NavMesh> m) {
    // Agents keep their components; the crowd is rebuilt around the new mesh.
    for (auto& [a, tok] : agents_)
      if (tok->alive) a->agent_id = 0;
    // Old keys belong to the old crowd, so they are dropped together with it. With a null or empty
    // mesh no crowd is built, and ensure then refuses every agent.
    ids_.clear();
    crowd_.reset();
    mesh_ = std::move(m);
    if (mesh_ && !mesh_->empty()) crowd_ = std::make_unique<NavCrowd>(mesh_);
  }
  const NavMesh* mesh() const { return mesh_.get(); }
  NavCrowd* crowd() { return crowd_.get(); }

  // The token tells whether the raw pointer may still be followed.
  void add(NavMeshAgent* a) { agents_.push_back({a, a->life_token()}); }

  NavAgentParams params_of(const NavMeshAgent& a) const {
    NavAgentParams p;
    p.radius = a.radius;
    p.height = a.height;
    p.speed = a.speed;
    p.acceleration = a.acceleration;
    p.stopping_distance = a.stopping_distance;
    return p;
  }

  // The crowd agent behind a component, placed when first needed.
  bool ensure(NavMeshAgent& a) {
    if (!crowd_ || !crowd_->ok()) return false;
    // A key whose agent the crowd no longer holds falls through, and the component is placed
    // afresh under a new key.
    if (a.agent_id && crowd_->contains(ids_[a.agent_id])) return true;
    NavAgentId id = crowd_->add_agent(a.object().position(), params_of(a));
    if (!id.valid()) return false;
    uint64_t key = next_key_++;
    ids_[key] = id;
    a.agent_id = key;
    // The object takes the position the crowd reports, and last_ starts out equal to it, so the
    // next after_frame does not mistake the placement for a move by game code.
    last_[key] = crowd_->position(id);
    a.object().set_position(last_[key]);
    return true;
  }
  NavAgentId id_of(const NavMeshAgent& a) const {
    auto it = ids_.find(a.agent_id);
    return it == ids_.end() ? NavAgentId{} : it->second;
  }

  void remove(NavMeshAgent& a) {
    // id_of reads ids_, so the crowd agent has to go before the entry is erased.
    if (crowd_ && a.agent_id) crowd_->remove_agent(id_of(a));
    ids_.erase(a.agent_id);
    a.agent_id = 0;
  }

  void after_frame(float dt) override {
    // Dead components are pruned first, even while time stands still, because the loops below
    // follow the raw pointers.
    std::erase_if(agents_, [](auto& p) { return !p.second->alive; });
    if (!crowd_ || dt <= 0) return;
    for (auto& [a, tok] : agents_) {
      if (!a->agent_id) continue;
      NavAgentId id = id_of(*a);
      // Game code that moved the object on purpose wins over the agent.
      Vec3 p = a->object().position();
      Vec3 last = last_[a->agent_id];
      // The drift is |dx| + |dz|, with height ignored: a shift of 0.2 in x and 0.1 in z gives 0.3
      // and warps the agent, while 0.2 in x alone is overwritten by the crowd's position below.
      if (std::fabs(p.x - last.x) + std::fabs(p.z - last.z) > 0.25f) crowd_->warp(id, p);
      NavAgentParams want = params_of(*a);
      NavAgentParams have = crowd_->params(id);
      // A change of radius or height alone does not trigger an update; they are read when the
      // agent is placed.
      if (want.speed != have.speed || want.stopping_distance != have.stopping_distance ||
          want.acceleration != have.acceleration)
        crowd_->set_params(id, want);
    }
    crowd_->update(dt);
    for (auto& [a, tok] : agents_) {
      // A disabled agent's object is left where it is.
      if (!a->agent_id || !a->is_active_and_enabled()) continue;
      NavAgentId id = id_of(*a);
      Vec3 np = crowd_->position(id);
      Object& o = a->object();
      o.set_position(np);
      last_[a->agent_id] = np;
      Vec3 v = crowd_->velocity(id);
      // Dropping the vertical part keeps the object upright on slopes, and at 0.05 or slower it
      // keeps its facing.
      v.y = 0;
      if (a->update_rotation && v.length() > 0.05f) {
        Quat target = Quat::look_rotation(v);
        // With angular_speed 120 and dt 0.02 the step passed is 2.4.
        o.set_rotation(Quat::rotate_towards(o.rotation(), target, a->angular_speed * dt));
      }
    }
  }

 private:
  Scene& scene_;
  std::shared_ptr<const NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  std::vector<std::pair<NavMeshAgent*, LifeTokenPtr>> agents_;
  std::unordered_map<uint64_t, NavAgentId> ids_;
  std::unordered_map<uint64_t, Vec3> last_;
  uint64_t next_key_ = 1;
};

namespace {
// For calls that need the system; those that can do without one use find_system and test for null.
NavigationSystem& nav(const Component& c) { return c.scene().system<NavigationSystem>(); }
}  // namespace

// ---------------------------------------------------------------- geometry

NavSceneGeometry collect_nav_geometry(Scene& s, uint32_t layer_mask) {
  NavSceneGeometry g;
  for (Collider* c : s.find_all<Collider>(false)) {
    // Whatever can move, a controller or anything under a rigidbody, stays out of the static mesh,
    // as do triggers.
    if (c->is_trigger || dynamic_cast<CharacterController*>(c) || c->attached_rigidbody()) continue;
    if (!c->is_active_and_enabled() || !(layer_mask & (1u << c->object().layer))) continue;
    Object& o = c->object();
    switch (c->shape) {
      case ColliderShape::Box: {
        // As triangles: a broad box (a floor, a deck) is ground on top; a tall one blocks.
        Vec3 h = c->size * 0.5f;
        // Indices are relative to their own shape, so each shape adds the count of vertices
        // gathered before it.
        uint32_t base = static_cast<uint32_t>(g.vertices.size());
        // Bits 0, 1 and 2 of i choose +x, +y and +z: corner 5 (binary 101) is {h.x, -h.y, h.z}.
        // The face table depends on this numbering.
        for (int i = 0; i < 8; ++i) {
          Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
          g.vertices.push_back(o.transform_point(c->center + corner));
        }
        // Faces wound so cross(v1 - v0, v2 - v0) points out of the box.
        static const uint32_t faces[36] = {2, 6, 3, 3, 6, 7,   // top (+y)
                                           0, 1, 4, 1, 5, 4,   // bottom
                                           0, 2, 1, 1, 2, 3,   // -z
                                           4, 5, 6, 5, 7, 6,   // +z
                                           0, 4, 2, 2, 4, 6,   // -x
                                           1, 3, 5, 3, 7, 5};  // +x
        for (uint32_t f : faces) g.indices.push_back(base + f);
        break;
      }
      case ColliderShape::Mesh: {
        if (!c->mesh) break;
        uint32_t base = static_cast<uint32_t>(g.vertices.size());
        for (auto& p : c->mesh->positions) g.vertices.push_back(o.transform_point(p));
        for (uint32_t i : c->mesh->indices) g.indices.push_back(base + i);
        break;
      }
      case ColliderShape::Heightfield: {
        // One cell needs two rows and two columns.
        if (!c->heights || c->rows < 2 || c->cols < 2) break;
        uint32_t base = static_cast<uint32_t>(g.vertices.size());
        const auto& h = *c->heights;
        for (int r = 0; r < c->rows; ++r)
          for (int col = 0; col < c->cols; ++col)
            g.vertices.push_back(o.transform_point(
                {col * c->cell, h[static_cast<size_t>(r * c->cols + col)], r * c->cell}));
        for (int r = 0; r + 1 < c->rows; ++r)
          for (int col = 0; col + 1 < c->cols; ++col) {
            // With 4 columns, the cell at r = 1, col = 2 has a = base + 6, b = base + 7, d = base
            // + 10 and e = base + 11.
            uint32_t a = base + static_cast<uint32_t>(r * c->cols + col);
            uint32_t b = a + 1, d = a + static_cast<uint32_t>(c->cols), e = d + 1;
            // Counter-clockwise seen from above in a left-handed frame: faces up.
            g.indices.insert(g.indices.end(), {a, d, b, b, d, e});
          }
        break;
      }
      default: {
        // Spheres and capsules block as boxes around them.
        Bounds b = c->bounds();
        // The bounds are already in world space and axis-aligned, hence the identity rotation.
        g.boxes.push_back({b.center, b.extents, Quat::identity()});
        break;
      }
    }
  }
  return g;
}

std::shared_ptr<const NavMesh> bake_navmesh_cached(const NavSceneGeometry& g, std::string* error) {
  NavGeometry view{g.vertices, g.indices, g.boxes};
  return bake_navmesh_cached(view, error);
}

void bake_navmesh(Scene& s, uint32_t layer_mask) {
  NavSceneGeometry g = collect_nav_geometry(s, layer_mask);
  std::string err;
  auto mesh = bake_navmesh_cached(g, &err);
  // On failure the scene keeps the mesh it had.
  if (!mesh) {
    s.engine().log("navigation: " + err);
    return;
  }
  set_scene_navmesh(s, mesh);
}

void set_scene_navmesh(Scene& s, std::shared_ptr<const NavMesh> mesh) { s.system<NavigationSystem>().set_mesh(std::move(mesh)); }

bool navmesh_ready(Scene& s) {
  auto* n = s.find_system<NavigationSystem>();
  return n && n->mesh() && !n->mesh()->empty();
}

bool sample_navmesh_position(Scene& s, Vec3 p, float max_distance, Vec3& out) {
  auto* n = s.find_system<NavigationSystem>();
  if (!n || !n->mesh()) return false;
  auto q = n->mesh()->nearest_point(p, {max_distance, max_distance, max_distance});
  // The search box reaches further at its corners than along its axes: for max_distance 2 a corner
  // is about 3.46 away, so the true distance is tested as well. The output is written only on
  // success.
  if (!q || distance(*q, p) > max_distance) return false;
  out = *q;
  return true;
}

// ---------------------------------------------------------------- agent

NavMeshAgent::NavMeshAgent() { steps_none(); }

void NavMeshAgent::on_created() {
  // Creation only registers the component, so agents may exist before there is a mesh.
  agent_id = 0;
  nav(*this).add(this);
}
void NavMeshAgent::on_enabled() {
  auto& n = nav(*this);
  if (agent_id && n.crowd()) n.crowd()->set_enabled(n.id_of(*this), true);
}
void NavMeshAgent::on_disabled() {
  auto* n = scene().find_system<NavigationSystem>();
  if (n && agent_id && n->crowd()) n->crowd()->set_enabled(n->id_of(*this), false);
  // Forgetting the target keeps a later resume from sending the agent off to it.
  has_destination_ = false;
}
void NavMeshAgent::on_destroyed() {
  if (auto* n = scene().find_system<NavigationSystem>()) n->remove(*this);
}

// While the agent is stopped the target is only remembered and true is returned without asking the
// crowd; set_stopped(false) sends it on.
bool NavMeshAgent::set_destination(Vec3 target) {
  auto& n = nav(*this);
  if (!is_active_and_enabled() || !n.ensure(*this)) {
    log("navigation: \"SetDestination\" needs an active agent placed on a navmesh (" + object().name + ")");
    return false;
  }
  destination_ = target;
  has_destination_ = true;
  if (stopped_) return true;
  return n.crowd()->set_destination(n.id_of(*this), target);
}

Vec3 NavMeshAgent::velocity() const {
  auto* n = scene().find_system<NavigationSystem>();
  if (!n || !agent_id || !n->crowd() || stopped_) return {};
  return n->crowd()->velocity(n->id_of(*this));
}

float NavMeshAgent::remaining_distance() const {
  auto* n = scene().find_system<NavigationSystem>();
  if (!n || !agent_id || !n->crowd()) return 0;
  // A stopped agent reports the straight line to its remembered target: from (0,0,0) to (3,0,4)
  // that is 5.
  if (stopped_ && has_destination_) return distance(object().position(), destination_);
  return n->crowd()->remaining_distance(n->id_of(*this));
}

bool NavMeshAgent::has_path() const {
  auto* n = scene().find_system<NavigationSystem>();
  // A stopped agent that remembers a target still counts as having a path.
  return n && agent_id && n->crowd() && (n->crowd()->has_path(n->id_of(*this)) || (stopped_ && has_destination_));
}

void NavMeshAgent::set_stopped(bool s) {
  if (s == stopped_) return;
  // The flag is kept even for an agent not yet placed, and set_destination honours it later.
  stopped_ = s;
  auto& n = nav(*this);
  if (!agent_id || !n.crowd()) return;
  if (s) n.crowd()->stop(n.id_of(*this));
  else if (has_destination_) n.crowd()->set_destination(n.id_of(*this), destination_);
}

void NavMeshAgent::reset_path() {
  // The stopped flag stays as it was; only the target is forgotten.
  has_destination_ = false;
  auto& n = nav(*this);
  if (agent_id && n.crowd()) n.crowd()->stop(n.id_of(*this));
}

bool NavMeshAgent::warp(Vec3 p) {
  auto& n = nav(*this);
  // The object moves first because ensure places a new agent at the object's position. It stays
  // moved even when this returns false.
  object().set_position(p);
  if (!n.ensure(*this)) return false;
  has_destination_ = false;
  return n.crowd()->warp(n.id_of(*this), p);
}

bool NavMeshAgent::is_on_nav_mesh() const {
  auto* n = scene().find_system<NavigationSystem>();
  return n && agent_id && n->crowd() && n->crowd()->contains(n->id_of(*this));
}

}  // namespace tl
