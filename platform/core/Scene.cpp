/*
 * Owns a scene's object trees and drives their lifecycle: creation, copying, per-frame steps and
 * destruction. Attaching a component registers a behaviour; in a live scene it is awakened at
 * once, or when the outermost Batch closes, and then waits in pending_start_ for its first-frame
 * step. run_first_frame_steps also rebuilds the lists that the physics, frame and late steps walk.
 * Destroying only marks and queues; flush_destroyed later sends the callbacks, kills the life
 * tokens, purges raw pointers from the lists and frees the memory last.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/Engine.h"

namespace tl {

Scene::Scene(Engine& engine, std::string name, int build_index)
    : engine_(engine), name_(std::move(name)), build_index_(build_index) {}

// Left to themselves the members would go in reverse order of declaration, systems before objects.
// Clearing by hand keeps the systems alive while the objects are freed.
Scene::~Scene() {
  roots_.clear();
  templates_.clear();
  systems_by_type_.clear();
  systems_.clear();
}

Object& Scene::create(std::string name, Object* parent) {
  auto o = std::make_unique<Object>(this, std::move(name));
  Object& ref = *o;
  if (parent) {
    ref.parent_ = parent;
    ref.is_template_ = parent->is_template_;
    ref.active_in_hierarchy_ = parent->active_in_hierarchy_;
    parent->children_.push_back(std::move(o));
  } else {
    roots_.push_back(std::move(o));
  }
  return ref;
}

Object& Scene::create_template(std::string name) {
  auto o = std::make_unique<Object>(this, std::move(name));
  o->is_template_ = true;
  Object& ref = *o;
  templates_.push_back(std::move(o));
  return ref;
}

Object* Scene::find_template(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name == name) return t.get();
  return nullptr;
}

void Scene::register_behaviour(Behaviour& b) {
  behaviours_.push_back(&b);
  steps_dirty_ = true;
  if (b.type().execution_order != 0) behaviours_dirty_ = true;
}

void Scene::on_component_attached(Component& c) {
  Object& o = c.object();
  auto* b = dynamic_cast<Behaviour*>(&c);
  if (!b || o.is_template_) return;
  register_behaviour(*b);
  // Behaviours on inactive objects, or in a scene that is not live yet, stay registered but
  // unawakened; activate later picks up the active ones.
  if (!live_ || !o.active_in_hierarchy()) return;
  if (batch_depth_ > 0) {
    pending_awake_.push_back(b);
  } else {
    awaken(*b);
  }
}

void Scene::awaken(Behaviour& b) {
  if (b.created_) return;
  b.created_ = true;
  b.on_created();
  // on_created may have destroyed the behaviour or its object, and then on_enabled must not
  // follow. enable_sent_ records that on_enabled went out, so that on_disabled is sent only as its
  // counterpart.
  if (!b.alive() || b.object().destroy_pending_) return;
  if (b.enabled_ && b.object().active_in_hierarchy() && !b.enable_sent_) {
    b.enable_sent_ = true;
    b.on_enabled();
    if (!b.started_) pending_start_.push_back(&b);
  }
}

Scene::Batch::Batch(Scene& s) : s_(s) { ++s_.batch_depth_; }
Scene::Batch::~Batch() {
  if (--s_.batch_depth_ > 0) return;
  // Steps may create more objects; take the list as it grows.
  for (size_t i = 0; i < s_.pending_awake_.size(); ++i) {
    // An on_created that instantiates closes a batch of its own, which drains this same list. With
    // [A, B] and A creating C, the inner batch skips A because created_ is set, awakens B and C
    // and clears the list; this loop then sees size 0 and stops.
    Behaviour* b = s_.pending_awake_[i];
    if (b->alive() && b->object().active_in_hierarchy()) s_.awaken(*b);
  }
  s_.pending_awake_.clear();
}

void Scene::activate() {
  if (live_) return;
  live_ = true;
  Batch batch(*this);
  for (Behaviour* b : behaviours_)
    if (b && b->object().active_in_hierarchy()) pending_awake_.push_back(b);
}

Object& Scene::clone_tree(const Object& src, Object* parent, CloneContext& ctx) {
  Object& o = create(src.name, parent);
  o.tag = src.tag;
  o.layer = src.layer;
  o.local_position = src.local_position;
  o.local_rotation = src.local_rotation;
  o.local_scale = src.local_scale;
  o.active_self_ = src.active_self_;
  o.active_in_hierarchy_ = (parent ? parent->active_in_hierarchy_ : true) && o.active_self_;
  // These maps pair each source with its copy, and run_fixups looks handles up in them. A handle
  // to something outside the copied tree finds no entry and keeps its target.
  ctx.objects[&src] = &o;
  // Components are attached after the flags are right, so their mirrors start right.
  for (auto& c : src.components_) {
    auto copy = c->clone_component();
    ctx.components[c.get()] = copy.get();
    o.attach(std::move(copy));
  }
  for (auto& ch : src.children_) clone_tree(*ch, &o, ctx);
  return o;
}

Object& Scene::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
  // Declared first so that it closes last: on_created then sees the handles fixed and the name,
  // position and rotation applied. Inside an outer batch the steps wait for that one to close.
  Batch batch(*this);
  CloneContext ctx;
  CloneContext* prev = CloneContext::current();
  CloneContext::current() = &ctx;
  Object* copy = nullptr;
  try {
    copy = &clone_tree(original, parent, ctx);
  } catch (...) {
    // ctx lives in this stack frame, so the thread's current pointer must not outlive it.
    // Restoring prev rather than null lets an enclosing copy carry on recording its handles.
    CloneContext::current() = prev;
    throw;
  }
  CloneContext::current() = prev;
  ctx.run_fixups();
  copy->name = original.name + "(Clone)";
  copy->set_position(position);
  copy->set_rotation(rotation);
  return *copy;
}

Object& Scene::instantiate(const Object& original, Object* parent) {
  Object& o = instantiate(original, original.position(), original.rotation(), parent);
  if (parent) {
    o.local_position = original.local_position;
    o.local_rotation = original.local_rotation;
  }
  return o;
}

void Scene::destroy(Object& o, float delay) {
  if (delay > 0) {
    engine_.schedule_destroy(o, delay);
    return;
  }
  mark_destroy(o);
}

void Scene::mark_dying(Object& o) {
  for (auto& c : o.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      b->object_dying_ = true;
      b->refresh_runs();
    }
  for (auto& ch : o.children()) mark_dying(*ch);
}

void Scene::mark_destroy(Object& o) {
  // Keeps an object from being queued twice. The whole subtree is flagged as dying right away,
  // while callbacks and freeing wait for flush_destroyed.
  if (o.destroy_pending_) return;
  o.destroy_pending_ = true;
  mark_dying(o);
  destroy_queue_.push_back(&o);
}

void Scene::destroy(Component& c) {
  // A second entry would make flush_destroyed read the component after the first entry had freed
  // it.
  if (std::find(component_destroy_queue_.begin(), component_destroy_queue_.end(), &c) ==
      component_destroy_queue_.end())
    component_destroy_queue_.push_back(&c);
}

void Scene::run_destroy_steps(Object& o) {
  for (auto& c : o.components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      if (b->enable_sent_) {
        b->enable_sent_ = false;
        b->on_disabled();
      }
      if (b->created_) {
        b->created_ = false;
        b->on_destroyed();
      }
    }
  }
  for (auto& s : systems_) s->on_object_destroyed(o);
  // A destroy step may move objects about (a camera leaving the bullet it followed), so
  // walk a copy of the list; the flags above keep a moved object from hearing twice.
  std::vector<Object*> children;
  children.reserve(o.children_.size());
  for (auto& ch : o.children_) children.push_back(ch.get());
  for (Object* ch : children) run_destroy_steps(*ch);
}

std::unique_ptr<Object> Scene::take_root(Object& o) { return o.detach_from_parent(); }

namespace {
void collect_behaviours(Object& o, std::unordered_set<Behaviour*>& out) {
  // From here on Ref::get returns null for this object. Callers send the destroy callbacks first,
  // so handles to it still work inside those.
  o.life_token()->alive = false;
  for (auto& c : o.components()) {
    c->life_token()->alive = false;
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.insert(b);
  }
  for (auto& ch : o.children()) collect_behaviours(*ch, out);
}
}  // namespace

void Scene::flush_destroyed() {
  std::unordered_set<Behaviour*> gone;
  std::vector<std::unique_ptr<Object>> graveyard;
  // Destroy steps may queue more objects.
  // An object under another one being destroyed goes with that ancestor.
  auto goes_with_ancestor = [](const Object* o) {
    for (const Object* p = o->parent_; p; p = p->parent_)
      if (p->destroy_pending_) return true;
    return false;
  };
  for (size_t i = 0; i < destroy_queue_.size(); ++i) {
    Object* o = destroy_queue_[i];
    if (!goes_with_ancestor(o) && live_ && !o->is_template_) run_destroy_steps(*o);
  }
  // Kept apart from the loop above, whose callbacks can still queue or move objects. Each topmost
  // object is now detached into graveyard, which keeps its memory valid until the end of the
  // flush.
  for (Object* o : destroy_queue_) {
    if (goes_with_ancestor(o)) continue;
    collect_behaviours(*o, gone);
    if (auto owned = o->detach_from_parent()) graveyard.push_back(std::move(owned));
  }
  destroy_queue_.clear();

  std::vector<Component*> comps;
  // Components destroyed by the callbacks below land in the emptied queue and wait for the next
  // flush.
  comps.swap(component_destroy_queue_);
  for (Component* c : comps) {
    Object* o = c->object_ptr();
    if (!o || !c->alive()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (b->enable_sent_) {
        b->enable_sent_ = false;
        b->on_disabled();
      }
      if (b->created_) {
        b->created_ = false;
        b->on_destroyed();
      }
      gone.insert(b);
    }
    c->life_token()->alive = false;
  }
  if (!gone.empty()) {
    // These lists hold raw pointers, so dead entries must leave them before anything is freed
    // below.
    auto dead = [&](Behaviour* b) { return b == nullptr || gone.count(b) > 0; };
    behaviours_.erase(std::remove_if(behaviours_.begin(), behaviours_.end(), dead), behaviours_.end());
    pending_start_.erase(std::remove_if(pending_start_.begin(), pending_start_.end(), dead), pending_start_.end());
    pending_awake_.erase(std::remove_if(pending_awake_.begin(), pending_awake_.end(), dead), pending_awake_.end());
    // The step lists may hold them too: rebuild now, before anything iterates them.
    rebuild_step_lists();
  }
  for (Component* c : comps) {
    Object* o = c->object_ptr();
    if (!o) continue;
    auto& list = o->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
  }
  graveyard.clear();
}

void Scene::destroy_everything() {
  if (live_) {
    // Callbacks can move children to the top level or create new roots, which changes roots_, so
    // the first walk uses a copy.
    std::vector<Object*> roots;
    roots.reserve(roots_.size());
    for (auto& r : roots_) roots.push_back(r.get());
    for (Object* r : roots) run_destroy_steps(*r);
    // What the steps moved to the top level was walked where it stood before, if at all.
    const std::unordered_set<Object*> walked(roots.begin(), roots.end());
    for (size_t i = 0; i < roots_.size(); ++i)
      if (!walked.contains(roots_[i].get())) run_destroy_steps(*roots_[i]);
  }
  std::unordered_set<Behaviour*> gone;
  // All tokens die before the first object is freed, so a destructor that asks a handle for its
  // target gets null, not a half-freed tree.
  for (auto& r : roots_) collect_behaviours(*r, gone);
  for (auto& r : templates_) collect_behaviours(*r, gone);
  behaviours_.clear();
  frame_list_.clear();
  physics_list_.clear();
  late_list_.clear();
  pending_start_.clear();
  pending_awake_.clear();
  destroy_queue_.clear();
  component_destroy_queue_.clear();
  roots_.clear();
  templates_.clear();
  live_ = false;
}

int Scene::behaviour_count() const { return static_cast<int>(behaviours_.size()); }

void Scene::run_first_frame_steps() {
  if (behaviours_dirty_) {
    // The sort is stable, so equal orders keep their sequence: 0, 5, 0, -1 becomes -1, 0, 0, 5
    // with the two zeros as they stood.
    std::stable_sort(behaviours_.begin(), behaviours_.end(), [](Behaviour* a, Behaviour* b) {
      return a->type().execution_order < b->type().execution_order;
    });
    behaviours_dirty_ = false;
    steps_dirty_ = true;
  }
  if (steps_dirty_) rebuild_step_lists();
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    // on_first_frame may awaken more behaviours; they join this list and start in the same pass.
    // One that is disabled or inactive now is dropped by the clear below, not kept for a later
    // frame.
    Behaviour* b = pending_start_[i];
    if (!b->alive() || b->started_ || !b->enabled_ || !b->object().active_in_hierarchy()) continue;
    b->started_ = true;
    b->refresh_runs();
    b->on_first_frame();
  }
  pending_start_.clear();
}

namespace {
inline bool runs(const Behaviour* b) { return b->runs(); }
}  // namespace

// Each list inherits the order of behaviours_, so any sorting has to happen before this runs.
void Scene::rebuild_step_lists() {
  frame_list_.clear();
  physics_list_.clear();
  late_list_.clear();
  for (Behaviour* b : behaviours_) {
    if (b->wants_step(Behaviour::kFrameStep)) frame_list_.push_back(b);
    if (b->wants_step(Behaviour::kPhysicsStep)) physics_list_.push_back(b);
    if (b->wants_step(Behaviour::kLateStep)) late_list_.push_back(b);
  }
  steps_dirty_ = false;
}

void Scene::run_physics_steps() {
  float dt = engine_.time().fixed_delta_time;
  for (auto& s : systems_) s->before_physics_step(dt);
  const size_t n = physics_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = physics_list_[i];
    // An earlier behaviour in this pass may have stopped this one, so runs is asked right before
    // the call.
    if (runs(b)) b->on_physics_step();
  }
  // Walked by index because a step may add a system through system(), which can reallocate the
  // list; the new system is then stepped in this pass too.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->physics_step(dt);
}

void Scene::run_frame_steps() {
  const size_t n = frame_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = frame_list_[i];
    if (runs(b)) b->on_frame();
  }
  float dt = engine_.time().delta_time;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->after_frame(dt);
}

void Scene::run_late_steps() {
  const size_t n = late_list_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = late_list_[i];
    if (runs(b)) b->on_late_frame();
  }
  float dt = engine_.time().delta_time;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->after_late_frame(dt);
}

Object* Scene::find(std::string_view path, bool include_inactive) const {
  if (path.empty()) return nullptr;
  if (path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  if (slash != std::string_view::npos) {
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
      if (r->name != first) continue;
      if (!include_inactive && !r->active_in_hierarchy()) continue;
      // For /Level/Door/Handle the root is Level and find_child receives Door/Handle. Roots
      // sharing the first name are tried in turn until one has the rest.
      Object* o = r->find_child(path.substr(slash + 1));
      if (o && (include_inactive || o->active_in_hierarchy())) return o;
    }
    return nullptr;
  }
  // Breadth over roots first, then depth: a root of that name wins over a nested one.
  for (auto& r : roots_)
    if (r->name == path && (include_inactive || r->active_in_hierarchy())) return r.get();
  std::vector<const Object*> stack;
  for (auto& r : roots_) {
    stack.push_back(r.get());
    while (!stack.empty()) {
      const Object* o = stack.back();
      stack.pop_back();
      if (!include_inactive && !o->active_in_hierarchy()) continue;
      if (o->name == path && o != r.get()) return const_cast<Object*>(o);
      // Pushed in reverse so that the first child is popped first, which visits parents before
      // children and siblings in list order.
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  return nullptr;
}

// Results come root by root with parents before their children. An inactive object hides
// everything under it, even children carrying the tag.
std::vector<Object*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<Object*> out;
  std::vector<Object*> stack;
  for (auto& r : roots_) {
    stack.push_back(r.get());
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (!o->active_in_hierarchy()) continue;
      if (o->tag == tag) out.push_back(o);
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  }
  return out;
}

}  // namespace tl
