/*
 * Mirrors a scene's colliders, rigidbodies and character controllers in a physics world, and
 * answers ray casts and character moves from it. Components queue themselves on creation and enter
 * the world at the next flush, which steps, ray casts, bounds and character moves run first. Each
 * step sends poses changed by game code to the world, advances it, writes dynamic bodies back to
 * their objects and then delivers trigger entries. A world_id of 0 means that a component has no
 * counterpart in the world, and its address is only trusted together with a life token.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/MeshData.h"

namespace tl {

TL_DESCRIBE(Collider) { t.field("isTrigger", &Collider::is_trigger); }
TL_DESCRIBE(Rigidbody) {
  t.field("mass", &Rigidbody::mass).field("drag", &Rigidbody::drag).field("useGravity", &Rigidbody::use_gravity);
}
TL_DESCRIBE(CharacterController) {}

// Keeps the scene's world in step with its objects: colliders and bodies are created
// lazily (a tree's components may arrive in any order), poses go to the world before each
// step and come back from dynamic bodies after it.
class PhysicsSystem : public SceneSystem {
 public:
  explicit PhysicsSystem(Scene& s) : scene_(s) {}
  ~PhysicsSystem() override {
    // Objects can outlive the system and would keep pointing at moved_. Every entry registered one
    // watch, so every entry takes one back.
    for (auto& [o, w] : watched_)
      if (w.token->alive)
        for (size_t i = 0; i < w.entries.size(); ++i) w.object->unwatch_pose(&moved_);
  }

  PhysicsWorld world;
  bool queries_hit_triggers = true;

  // A component may die while it waits, so its token is queued with it and checked in flush.
  void add(Collider* c) { pending_colliders_.push_back({c, c->life_token()}); }
  void add(Rigidbody* b) { pending_bodies_.push_back({b, b->life_token()}); }

  // Creates whatever is waiting, bodies first so their colliders can attach.
  void flush() {
    if (pending_bodies_.empty() && pending_colliders_.empty()) return;
    auto bodies = std::move(pending_bodies_);
    pending_bodies_.clear();
    for (auto& [b, tok] : bodies)
      if (tok->alive) create_body(*b);
    // The queue is moved out before the loop because creating a controller can queue its parts
    // again through adopt_parts; those wait for the next flush.
    auto cols = std::move(pending_colliders_);
    pending_colliders_.clear();
    for (auto& [c, tok] : cols)
      if (tok->alive) create_collider(*c);
  }

  void ensure(Rigidbody& b) {
    if (b.world_id == 0) flush();
  }

  void remove(Collider& c) {
    // Controllers and plain colliders have separate id types in the world, so the component's type
    // decides which removal applies.
    if (dynamic_cast<CharacterController*>(&c)) {
      if (c.world_id) world.remove_character(static_cast<ControllerId>(c.world_id));
      if (characters_.erase(c.world_id)) unwatch(c.object(), Kind::Character, c.world_id);
    } else if (c.world_id) {
      world.remove_collider(static_cast<ColliderId>(c.world_id));
      // Colliders attached to a body are not in statics_ and have no watch of their own, so
      // nothing is released for them here.
      if (statics_.erase(c.world_id)) unwatch(c.object(), Kind::Static, c.world_id);
    }
    c.world_id = 0;
  }

  void remove(Rigidbody& b) {
    if (!b.world_id) return;
    // Its colliders go with it; they are re-created standalone if they outlive it.
    for (auto& [id, rec] : attached_)
      if (rec.body == b.world_id && rec.token->alive) {
        // create_collider returns early on a non-zero id, so the id must be cleared for the
        // collider to be built again.
        rec.collider->world_id = 0;
        pending_colliders_.push_back({rec.collider, rec.token});
      }
    std::erase_if(attached_, [&](auto& kv) { return kv.second.body == b.world_id; });
    world.remove_body(static_cast<BodyId>(b.world_id));
    if (bodies_.erase(b.world_id)) unwatch(b.object(), Kind::Body, b.world_id);
    std::erase(kinematic_, b.world_id);
    b.world_id = 0;
  }

  void set_enabled(Collider& c, bool on) {
    // Nothing is lost for a collider still waiting: create_collider reads the enabled state when
    // it builds it.
    if (!c.world_id) return;
    if (dynamic_cast<CharacterController*>(&c)) world.set_character_enabled(static_cast<ControllerId>(c.world_id), on);
    else world.set_enabled(static_cast<ColliderId>(c.world_id), on);
  }

  Collider* collider_of(const ColliderRef& r) const {
    if (!r.user) return nullptr;
    auto* c = static_cast<Collider*>(r.user);
    // The pointer serves only as a lookup key until its token shows the collider to be alive.
    auto it = tokens_.find(c);
    if (it == tokens_.end() || !it->second->alive) return nullptr;
    return c;
  }

  void before_physics_step(float) override {
    flush();
    // Objects moved by game code since the last step: only those the transforms reported.
    moved_.swap(draining_);
    // Moves reported from here on are gathered for the next step.
    moved_.clear();
    Object::pose_sink_drained();
    // A new number makes all marks of earlier steps stale without resetting them. Marks start at 0
    // and the first step uses 1.
    ++sync_no_;
    std::vector<StaticRec*>& st = sync_statics_;
    std::vector<BodyRec*>& bd = sync_bodies_;
    std::vector<CharRec*>& ch = sync_characters_;
    st.clear();
    bd.clear();
    ch.clear();
    // Everything in the sink is alive and watched, and carries its own watch record.
    for (Object* o : draining_) {
      auto* watch = static_cast<Watch*>(o->pose_watch_data());
      if (!watch) continue;
      for (WatchEntry& w : watch->entries) {
        // An object listed more than once still yields each of its records once.
        if (w.synced == sync_no_) continue;
        w.synced = sync_no_;
        // The kind tells which record type the untyped pointer has. The records live in
        // unordered_maps, whose elements keep their address while the map grows, so the pointers
        // hold until the entry is erased.
        switch (w.kind) {
          case Kind::Static: st.push_back(static_cast<StaticRec*>(w.rec)); break;
          case Kind::Body: bd.push_back(static_cast<BodyRec*>(w.rec)); break;
          case Kind::Character: ch.push_back(static_cast<CharRec*>(w.rec)); break;
        }
      }
    }
    draining_.clear();
    for (StaticRec* rec : st) {
      if (!rec->token->alive) continue;
      Pose p;
      rec->object->world_pose(p.position, p.rotation);
      if (!same(p, rec->last)) {
        world.set_pose(static_cast<ColliderId>(rec->id), p);
        rec->last = p;
      }
    }
    // Kinematic bodies are placed every step, moved or not.
    for (uint64_t id : kinematic_)
      if (auto r = bodies_.find(id); r != bodies_.end() && r->second.token->alive && r->second.body->is_kinematic)
        bd.push_back(&r->second);
    for (BodyRec* rec : bd) {
      // A kinematic body that was also reported as moved is in the list twice; the mark skips the
      // second.
      if (!rec->token->alive || rec->synced == sync_no_) continue;
      rec->synced = sync_no_;
      Pose p;
      rec->object->world_pose(p.position, p.rotation);
      // A dynamic body is sent only if its object differs from the pose recorded after the last
      // step, so the world's own results are not fed back as teleports.
      if (rec->body->is_kinematic || !same(p, rec->last)) {
        world.set_body_pose(static_cast<BodyId>(rec->id), p);
        rec->last = p;
      }
    }
    for (CharRec* rec : ch) {
      if (!rec->token->alive) continue;
      Vec3 p = rec->object->position();
      // Only position is mirrored for controllers. move() updates last itself, so its own result
      // is not sent again here.
      if (distance(p, rec->last) > 1e-5f) {
        world.set_character_position(static_cast<ControllerId>(rec->id), p);
        rec->last = p;
      }
    }
  }

  void physics_step(float dt) override {
    world.step(dt);
    for (auto& [id, rec] : bodies_) {
      // Kinematic bodies follow their objects, so nothing is read back for them.
      if (!rec.token->alive || rec.body->is_kinematic) continue;
      auto p = world.body_pose(static_cast<BodyId>(id));
      if (!p) continue;
      Object& o = rec.body->object();
      // With frozen rotation the object keeps whatever rotation game code gave it.
      const Quat* turn = rec.body->freeze_rotation ? nullptr : &p->rotation;
      if (rec.alone) {
        // The world already holds this pose: the next sync need not look at the object.
        o.set_mirrored_pose(p->position, turn);
      } else {
        // These setters go through the normal pose reporting, so a static collider on the same
        // object follows at the next sync.
        o.set_position(p->position);
        if (turn) o.set_rotation(*turn);
      }
      // Read from the object rather than from the world's pose, since a frozen rotation exists
      // only on the object. The next sync then finds no difference.
      o.world_pose(rec.last.position, rec.last.rotation);
    }
    // Handlers run after the write-back and so see the poses of this step.
    deliver_triggers();
  }

  void on_object_destroyed(Object&) override {}

  CollisionFlags move(CharacterController& cc, Vec3 motion) {
    flush();
    // A controller the world refused to create does not move and reports no contact.
    if (!cc.world_id) return {};
    auto id = static_cast<ControllerId>(cc.world_id);
    auto& rec = characters_[cc.world_id];
    Vec3 p = cc.object().position();
    // If game code placed the object elsewhere since the last sync, the world has to catch up
    // first, or the move would start from the old spot.
    if (distance(p, rec.last) > 1e-5f) world.set_character_position(id, p);
    const Time& t = cc.engine().time();
    float dt = t.in_physics_step ? t.fixed_delta_time : t.delta_time;
    // With a stopped clock the delta is 0; the world is given a tiny positive step instead.
    if (dt <= 0) dt = 1e-6f;
    CollisionFlags f = world.move(id, motion, dt);
    Vec3 np = world.character_position(id);
    cc.object().set_position(np);
    // Recording the result keeps the next sync from treating this move as a teleport.
    rec.last = np;
    cc.grounded_ = world.is_grounded(id);
    cc.velocity_ = world.character_velocity(id);
    return f;
  }

  RaycastHit to_hit(const RayHit& h) const {
    RaycastHit r;
    r.point = h.point;
    r.normal = h.normal;
    r.distance = h.distance;
    // Null when the collider is gone; both ray casts drop such hits.
    r.collider = collider_of(h.collider);
    return r;
  }

  Bounds bounds(const Collider& c) {
    flush();
    if (c.world_id) {
      std::optional<Bounds> b = dynamic_cast<const CharacterController*>(&c)
                                    ? world.character_bounds(static_cast<ControllerId>(c.world_id))
                                    : world.world_bounds(static_cast<ColliderId>(c.world_id));
      if (b) return *b;
    }
    // Estimate for a collider with no counterpart in the world, ignoring rotation. A capsule of
    // radius 0.4 and height 1.8 gets extents {0.4, 0.9, 0.4}; the height never counts for less
    // than the radius.
    Vec3 p = c.object().transform_point(c.center);
    Vec3 e = c.shape == ColliderShape::Box ? scale(c.size * 0.5f, c.object().lossy_scale())
                                           : Vec3{c.radius, std::max(c.radius, c.height * 0.5f), c.radius};
    return {p, e};
  }

 private:
  // A character controller's parts are the colliders on its object and below it.
  static uint64_t owner_id(const Object& o) { return reinterpret_cast<uintptr_t>(&o); }

  // Colliders that entered the world before the controller came to their tree go back in
  // as its parts.
  void adopt_parts(CharacterController& cc) {
    // The owner is read only when a collider is created, so parts already in the world must leave
    // and be queued again to receive it. Parts of a nested controller and colliders attached to a
    // body are left alone.
    for (Collider* part : cc.object().get_all_in_children<Collider>(true))
      if (part != &cc && part->world_id && !dynamic_cast<CharacterController*>(part) &&
          part->get_in_parent<CharacterController>() == &cc && !attached_.count(part->world_id)) {
        remove(*part);
        add(part);
      }
  }

  enum class Kind : uint8_t { Static, Body, Character };
  // One mirrored thing on a watched object. The synced mark holds the number of the last step that
  // collected it.
  struct WatchEntry {
    Kind kind;
    uint64_t id;
    void* rec;  // its record in statics_, bodies_ or characters_
    uint64_t synced = 0;
  };
  // One per watched object, shared by all its entries; it is dropped when the last entry goes.
  struct Watch {
    Object* object;
    LifeTokenPtr token;
    std::vector<WatchEntry> entries;
  };

  void watch(Object& o, Kind kind, uint64_t id, void* rec) {
    Watch& w = watched_[&o];
    // An empty entry list means the map has just made this record, so it is filled in first.
    if (w.entries.empty()) w = {&o, o.life_token(), {}};
    w.entries.push_back({kind, id, rec});
    // The object keeps the address of w, which stays valid because unordered_map elements do not
    // move. before_physics_step gets it back through pose_watch_data.
    o.watch_pose(&moved_, &w);
    refresh_alone(w);
  }
  // A body alone on its object gets its pose written back without reporting the object; a
  // collider sharing the object (a static mesh) must still hear that it moved.
  void refresh_alone(const Watch& w) {
    // A body and a static mesh on one object make two entries, so alone is false; once the mesh is
    // removed one entry is left and it turns true.
    for (const WatchEntry& e : w.entries)
      if (e.kind == Kind::Body)
        if (auto r = bodies_.find(e.id); r != bodies_.end()) r->second.alone = w.entries.size() == 1;
  }
  void unwatch(Object& o, Kind kind, uint64_t id) {
    auto it = watched_.find(&o);
    if (it == watched_.end()) return;
    auto& e = it->second.entries;
    size_t before = e.size();
    std::erase_if(e, [&](const WatchEntry& w) { return w.kind == kind && w.id == id; });
    // One watch is released for each entry erased, matching the one registered per entry in watch.
    for (size_t i = e.size(); i < before; ++i) o.unwatch_pose(&moved_);
    if (e.empty()) watched_.erase(it);
    else refresh_alone(it->second);
  }

  static bool same(const Pose& a, const Pose& b) {
    // Opposite quaternions describe the same rotation but compare as different here, which costs
    // no more than one extra pose update.
    return distance(a.position, b.position) < 1e-6f && std::fabs(a.rotation.x - b.rotation.x) < 1e-7f &&
           std::fabs(a.rotation.y - b.rotation.y) < 1e-7f && std::fabs(a.rotation.z - b.rotation.z) < 1e-7f &&
           std::fabs(a.rotation.w - b.rotation.w) < 1e-7f;
  }

  void create_body(Rigidbody& b) {
    // Both flush and create_collider can get here for the same body; the second call does nothing.
    if (b.world_id) return;
    BodyDesc d;
    d.pose = {b.object().position(), b.object().rotation()};
    d.mass = b.mass;
    d.drag = b.drag;
    d.angular_drag = b.angular_drag;
    d.use_gravity = b.use_gravity;
    d.kinematic = b.is_kinematic;
    d.continuous = b.continuous;
    d.freeze_rotation = b.freeze_rotation;
    std::string err;
    BodyId id = world.add_body(d, &err);
    if (id == BodyId::none) {
      // The id stays 0, so velocity setters go on storing their values in the pending fields.
      b.engine().log("physics: " + err);
      return;
    }
    b.world_id = static_cast<uint64_t>(id);
    // The last pose starts as the one just given to the world, so the first sync has nothing to
    // send for an unmoved dynamic body.
    BodyRec& rec = bodies_[b.world_id] = {&b, b.life_token(), d.pose, &b.object(), b.world_id};
    watch(b.object(), Kind::Body, b.world_id, &rec);
    if (d.kinematic) kinematic_.push_back(b.world_id);
    // Velocities set before the body existed are applied now and then cleared, so a later rebuild
    // does not apply them again.
    if (b.pending_velocity.sqr_length() > 0) world.set_velocity(id, b.pending_velocity);
    if (b.pending_angular.sqr_length() > 0) world.set_angular_velocity(id, b.pending_angular);
    b.pending_velocity = b.pending_angular = {};
    if (!b.is_active_and_enabled()) world.set_body_pose(id, d.pose);
  }

  void create_collider(Collider& c) {
    if (c.world_id) return;
    // collider_of resolves world hits through this map, so the token is stored before the world
    // learns the address.
    tokens_[&c] = c.life_token();
    Object& o = c.object();
    // Controllers are colliders too, with a capsule shape, and must be caught before the shape
    // switch would build them as ordinary ones.
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
      CharacterDesc d;
      d.position = o.position();
      d.center = cc->center;
      d.radius = cc->radius;
      d.height = cc->height;
      d.step_offset = cc->step_offset;
      d.slope_limit = cc->slope_limit;
      d.enabled = cc->is_active_and_enabled();
      d.layer = o.layer;
      d.user = &c;
      // The controller's object address serves as owner id; colliders below it are given the same
      // value further down.
      d.owner = owner_id(o);
      std::string err;
      ControllerId id = world.add_character(d, &err);
      if (id == ControllerId::none) {
        c.engine().log("physics: " + err);
        return;
      }
      c.world_id = static_cast<uint64_t>(id);
      CharRec& rec = characters_[c.world_id] = {cc, c.life_token(), d.position, &o, c.world_id};
      watch(o, Kind::Character, c.world_id, &rec);
      adopt_parts(*cc);
      return;
    }
    ColliderDesc d;
    Vec3 s = o.lossy_scale();
    switch (c.shape) {
      case ColliderShape::Box:
        d.shape = ShapeType::box;
        // A mirrored object has negative scale, but extents must be positive: size 2 at scale -3
        // gives 1 * 3 = 3.
        d.half_extents = scale(c.size * 0.5f, {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        break;
      case ColliderShape::Sphere:
        d.shape = ShapeType::sphere;
        // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 1) becomes
        // 1.
        d.radius = c.radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        break;
      case ColliderShape::Capsule:
        d.shape = ShapeType::capsule;
        // The y scale stretches the height, and the larger of x and z sets the radius.
        d.radius = c.radius * std::max(std::fabs(s.x), std::fabs(s.z));
        d.height = c.height * std::fabs(s.y);
        break;
      case ColliderShape::Mesh:
        d.shape = ShapeType::mesh;
        if (c.mesh) {
          d.vertices.reserve(c.mesh->positions.size());
          // The pose sent to the world has no scale, so it is worked into the vertices, signs
          // included.
          for (auto& p : c.mesh->positions) d.vertices.push_back(scale(p, s));
          d.indices = c.mesh->indices;
        }
        break;
      case ColliderShape::Heightfield:
        d.shape = ShapeType::heightfield;
        d.columns = c.cols;
        d.rows = c.rows;
        if (c.heights) d.heights = *c.heights;
        d.cell_size_x = d.cell_size_z = c.cell;
        break;
    }
    d.center = scale(c.center, s);
    d.pose = {o.position(), o.rotation()};
    d.is_trigger = c.is_trigger;
    d.enabled = c.is_active_and_enabled();
    d.layer = o.layer;
    d.user = &c;
    if (auto* mover = c.get_in_parent<CharacterController>()) d.owner = owner_id(mover->object());
    Rigidbody* rb = c.get_in_parent<Rigidbody>();
    // A body being torn down does not count, so colliders that outlive it are built standing
    // alone.
    if (rb && !rb->alive()) rb = nullptr;
    // Mesh and heightfield shapes are not attached to a body even when one is above them; they are
    // tracked as statics that follow their object.
    bool static_shape = c.shape == ColliderShape::Mesh || c.shape == ColliderShape::Heightfield;
    if (rb && !static_shape) {
      // The body must exist before its collider can name it. If it cannot be created, the collider
      // enters the world without one.
      if (!rb->world_id) create_body(*rb);
      if (rb->world_id) d.body = static_cast<BodyId>(rb->world_id);
    }
    std::string err;
    ColliderId id = world.add_collider(std::move(d), &err);
    if (id == ColliderId::none) {
      c.engine().log("physics: " + err + " (" + o.name + ")");
      return;
    }
    c.world_id = static_cast<uint64_t>(id);
    // Attached colliders get no watch, because the body carries them along.
    if (rb && rb->world_id && !static_shape) {
      attached_[c.world_id] = {&c, c.life_token(), rb->world_id};
    } else {
      StaticRec& rec = statics_[c.world_id] = {&c, c.life_token(), {o.position(), o.rotation()}, &o, c.world_id};
      watch(o, Kind::Static, c.world_id, &rec);
    }
  }

  void deliver_triggers() {
    auto events = world.take_trigger_entries();
    for (auto& ev : events) {
      Collider* trig = collider_of(ev.trigger);
      Collider* other = collider_of(ev.other);
      // Either collider may have died since the world recorded the entry, for instance in an
      // earlier handler of this same loop.
      if (!trig || !other) continue;
      // Two colliders with no body between them (terrain under a static trigger) make no
      // trigger event: only something that moves can enter a trigger.
      auto moves = [](Collider* c) {
        return dynamic_cast<CharacterController*>(c) != nullptr || c->attached_rigidbody() != nullptr;
      };
      if (!moves(trig) && !moves(other)) continue;
      // The first handler may destroy either collider, so both are checked again before the other
      // side is told.
      Ref<Collider> tref(trig), oref(other);
      notify(*trig, *other);
      if (tref && oref) notify(*other, *trig);
    }
  }

  // The object of `self` and its body's object hear that `other` came in.
  static void notify(Collider& self, Collider& other) {
    std::vector<Object*> targets{&self.object()};
    // When the body sits on the collider's own object it is not added again, or its behaviours
    // would be told twice.
    if (Rigidbody* rb = self.attached_rigidbody(); rb && &rb->object() != &self.object())
      targets.push_back(&rb->object());
    Ref<Collider> oref(&other);
    for (Object* o : targets) {
      // Behaviours are listed before any handler runs, so a handler that adds components does not
      // disturb the walk.
      std::vector<Behaviour*> bs;
      for (auto& c : o->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) bs.push_back(b);
      for (Behaviour* b : bs) {
        // An earlier handler may have destroyed the other collider, and then nobody further is
        // told.
        if (!oref) return;
        if (b->alive() && b->is_active_and_enabled() && b->created()) b->on_trigger_entered(*oref);
      }
    }
  }

  // The last field is the pose the world was last given; the sync compares the object with it.
  struct StaticRec {
    Collider* collider;
    LifeTokenPtr token;
    Pose last;
    Object* object;
    uint64_t id;
  };
  struct BodyRec {
    Rigidbody* body;
    LifeTokenPtr token;
    Pose last;
    Object* object;
    uint64_t id;
    uint64_t synced = 0;
    bool alone = false;  // the only thing on its object that the world mirrors
  };
  // Links a collider to the id of its body, so that removing the body can queue the collider
  // again.
  struct AttachedRec {
    Collider* collider;
    LifeTokenPtr token;
    uint64_t body;
  };
  struct CharRec {
    CharacterController* controller;
    LifeTokenPtr token;
    Vec3 last;
    Object* object = nullptr;
    uint64_t id = 0;
  };

  Scene& scene_;
  std::vector<std::pair<Collider*, LifeTokenPtr>> pending_colliders_;
  std::vector<std::pair<Rigidbody*, LifeTokenPtr>> pending_bodies_;
  std::unordered_map<uint64_t, StaticRec> statics_;
  std::unordered_map<uint64_t, BodyRec> bodies_;
  std::unordered_map<uint64_t, AttachedRec> attached_;
  std::unordered_map<uint64_t, CharRec> characters_;
  std::unordered_map<const Collider*, LifeTokenPtr> tokens_;
  // Pose sync of what moved: the objects the transforms reported since the last step.
  std::unordered_map<const Object*, Watch> watched_;
  std::vector<Object*> moved_, draining_;
  std::vector<StaticRec*> sync_statics_;
  std::vector<BodyRec*> sync_bodies_;
  std::vector<CharRec*> sync_characters_;
  // Ids of bodies created as kinematic, which are placed on every step.
  std::vector<uint64_t> kinematic_;
  uint64_t sync_no_ = 0;
};

namespace {
PhysicsSystem& sys(Component& c) { return c.scene().system<PhysicsSystem>(); }
// May return null, which the disable and destroy paths and the velocity getters accept.
PhysicsSystem* find_sys(const Component& c) { return c.scene().find_system<PhysicsSystem>(); }
}  // namespace

// ---------------------------------------------------------------- Collider

Collider::Collider() { steps_none(); }

void Collider::on_created() {
  world_id = 0;
  // Only queued: the body or controller it belongs to may not be on the tree yet.
  sys(*this).add(this);
}
void Collider::on_enabled() { sys(*this).set_enabled(*this, true); }
void Collider::on_disabled() {
  if (auto* s = find_sys(*this)) s->set_enabled(*this, false);
}
void Collider::on_destroyed() {
  if (auto* s = find_sys(*this)) s->remove(*this);
}
// Can create waiting colliders as a side effect, since the system flushes first.
Bounds Collider::bounds() const { return const_cast<Collider*>(this)->scene().system<PhysicsSystem>().bounds(*this); }
Rigidbody* Collider::attached_rigidbody() const { return get_in_parent<Rigidbody>(); }

Collider& add_box_collider(Object& o, Vec3 size, Vec3 center, bool trigger) {
  auto c = std::make_unique<Collider>();
  c->shape = ColliderShape::Box;
  // Shape fields are read when the world collider is created, so they are set before the component
  // is attached.
  c->size = size;
  c->center = center;
  c->is_trigger = trigger;
  return *static_cast<Collider*>(o.add_component(std::move(c)));
}
Collider& add_sphere_collider(Object& o, float radius, Vec3 center, bool trigger) {
  auto c = std::make_unique<Collider>();
  c->shape = ColliderShape::Sphere;
  c->radius = radius;
  c->center = center;
  c->is_trigger = trigger;
  return *static_cast<Collider*>(o.add_component(std::move(c)));
}
Collider& add_capsule_collider(Object& o, float radius, float height, Vec3 center, bool trigger) {
  auto c = std::make_unique<Collider>();
  c->shape = ColliderShape::Capsule;
  c->radius = radius;
  c->height = height;
  c->center = center;
  c->is_trigger = trigger;
  return *static_cast<Collider*>(o.add_component(std::move(c)));
}
Collider& add_mesh_collider(Object& o, std::shared_ptr<const MeshData> mesh) {
  auto c = std::make_unique<Collider>();
  c->shape = ColliderShape::Mesh;
  c->mesh = std::move(mesh);
  return *static_cast<Collider*>(o.add_component(std::move(c)));
}

// ---------------------------------------------------------------- Rigidbody

Rigidbody::Rigidbody() { steps_none(); }

void Rigidbody::on_created() {
  world_id = 0;
  sys(*this).add(this);
}
void Rigidbody::on_enabled() {}
void Rigidbody::on_disabled() {}
void Rigidbody::on_destroyed() {
  if (auto* s = find_sys(*this)) s->remove(*this);
}

Vec3 Rigidbody::velocity() const {
  auto* s = find_sys(*this);
  // Until the body exists this returns the value that will be applied on creation.
  if (!s || !world_id) return pending_velocity;
  return s->world.velocity(static_cast<BodyId>(world_id));
}
void Rigidbody::set_velocity(Vec3 v) {
  auto& s = sys(*this);
  s.ensure(*this);
  // Still 0 after ensure when the world refused the body; the value is then kept for a later
  // attempt.
  if (!world_id) {
    pending_velocity = v;
    return;
  }
  s.world.set_velocity(static_cast<BodyId>(world_id), v);
}
Vec3 Rigidbody::angular_velocity() const {
  auto* s = find_sys(*this);
  if (!s || !world_id) return pending_angular;
  return s->world.angular_velocity(static_cast<BodyId>(world_id));
}
void Rigidbody::set_angular_velocity(Vec3 v) {
  auto& s = sys(*this);
  s.ensure(*this);
  if (!world_id) {
    pending_angular = v;
    return;
  }
  s.world.set_angular_velocity(static_cast<BodyId>(world_id), v);
}
void Rigidbody::add_force(Vec3 f, ForceMode mode) {
  auto& s = sys(*this);
  s.ensure(*this);
  // Unlike a velocity, a force on a body that could not be created is dropped.
  if (world_id) s.world.add_force(static_cast<BodyId>(world_id), f, mode);
}
void Rigidbody::add_torque(Vec3 t, ForceMode mode) {
  auto& s = sys(*this);
  s.ensure(*this);
  if (world_id) s.world.add_torque(static_cast<BodyId>(world_id), t, mode);
}
void Rigidbody::set_kinematic(bool k) {
  if (k == is_kinematic) return;
  is_kinematic = k;
  // Bullet needs the body built again to change its kind.
  auto& s = sys(*this);
  // Read before the removal, which clears world_id and would leave only the pending value to read.
  Vec3 v = velocity();
  s.remove(*this);
  s.add(this);
  // The removal queued the body's colliders again, and flush builds bodies first, so they attach
  // to the new one at once.
  s.flush();
  if (!k) set_velocity(v);
}
void Rigidbody::wake_up() {
  auto& s = sys(*this);
  s.ensure(*this);
  if (world_id) s.world.wake_up(static_cast<BodyId>(world_id));
}
// Moves only the object; the world receives the pose at the next sync.
void Rigidbody::move_position(Vec3 p) { object().set_position(p); }

// ---------------------------------------------------------------- CharacterController

CharacterController::CharacterController() {
  shape = ColliderShape::Capsule;
  radius = 0.4f;
  height = 1.8f;
  // Half the height, so the capsule spans y = 0 to 1.8 and the object's origin is at its feet.
  center = {0, 0.9f, 0};
}
void CharacterController::on_created() { Collider::on_created(); }
void CharacterController::on_enabled() { Collider::on_enabled(); }
void CharacterController::on_disabled() { Collider::on_disabled(); }
void CharacterController::on_destroyed() { Collider::on_destroyed(); }
CollisionFlags CharacterController::move(Vec3 motion) { return sys(*this).move(*this, motion); }

// ---------------------------------------------------------------- queries

namespace physics {

std::optional<RaycastHit> raycast(Scene& s, Vec3 origin, Vec3 direction, float max_distance, uint32_t mask) {
  auto& ps = s.system<PhysicsSystem>();
  // Colliders added since the last step can be hit, but poses changed since then reach the world
  // only with the next step.
  ps.flush();
  // An infinite or NaN distance is replaced by a large finite one.
  if (!std::isfinite(max_distance)) max_distance = 100000.0f;
  auto h = ps.world.ray_cast(origin, direction, max_distance, mask, ps.queries_hit_triggers);
  if (!h) return std::nullopt;
  RaycastHit r = ps.to_hit(*h);
  if (!r.collider) return std::nullopt;
  return r;
}

std::vector<RaycastHit> raycast_all(Scene& s, Vec3 origin, Vec3 direction, float max_distance, uint32_t mask) {
  auto& ps = s.system<PhysicsSystem>();
  ps.flush();
  if (!std::isfinite(max_distance)) max_distance = 100000.0f;
  std::vector<RaycastHit> out;
  for (auto& h : ps.world.ray_cast_all(origin, direction, max_distance, mask, ps.queries_hit_triggers)) {
    RaycastHit r = ps.to_hit(h);
    // Hits whose collider no longer resolves are left out, so every entry returned has a collider.
    if (r.collider) out.push_back(r);
  }
  return out;
}

Vec3 gravity(Scene& s) { return s.system<PhysicsSystem>().world.gravity(); }
void set_gravity(Scene& s, Vec3 g) { s.system<PhysicsSystem>().world.set_gravity(g); }
// Applies to the whole scene: both ray casts read the flag on each call.
void set_queries_hit_triggers(Scene& s, bool hit) { s.system<PhysicsSystem>().queries_hit_triggers = hit; }

}  // namespace physics

}  // namespace tl
