/*
 * Runs the scene tree, in which each object owns its children and components and stores its pose
 * relative to its parent. World poses are computed on demand by walking up the parents, while
 * activation is cached and pushed down the tree. Writes to a local transform pass through
 * pose_written to mark_moved, which puts watched objects into a sink for a mirror of world poses.
 * Reparenting touches all of this, so the order of its steps matters. Behaviours get their
 * callbacks from activation and enabled changes, with first-time creation handed to the scene.
 */
#include "platform/core/Object.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace tl {

LifeTokenPtr life_token_of(const Object* o) { return o->life_token(); }
LifeTokenPtr life_token_of(const Component* c) { return c->life_token(); }

Object::Object(Scene* scene, std::string n) : name(std::move(n)), scene_(scene) {}

Object::~Object() {
  // Cleared first, so whatever checks the token during the teardown below already sees this object
  // as gone.
  token_->alive = false;
  if (pose_sink_) std::erase(*pose_sink_, this);
  // Components go before children so a component's destructor still sees its subtree.
  for (auto& c : components_) c->token_->alive = false;
  components_.clear();
  children_.clear();
}

Engine& Object::engine() const { return scene_->engine(); }

// Templates count as not live even in a live scene, so activation changes send them no callbacks.
bool Object::scene_live() const { return scene_ && scene_->live() && !is_template_; }

void Object::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  update_active_in_hierarchy(parent_ ? parent_->active_in_hierarchy_ : true);
}

void Object::update_active_in_hierarchy(bool parent_active) {
  bool now = parent_active && active_self_;
  // An unchanged result ends the walk, since the subtree depends only on this value. Setting
  // active_self_ under an inactive parent stops here.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // The mirrors of all behaviours are updated before any callback runs, so a callback sees its
  // siblings in their new state.
  for (auto& c : components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      b->object_active_ = now;
      b->refresh_runs();
    }
  if (scene_live()) {
    // Copy: a step may add components.
    std::vector<Component*> comps;
    comps.reserve(components_.size());
    for (auto& c : components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->alive()) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (now) {
          if (!b->created_) {
            scene_->awaken(*b);
          } else if (b->enabled_ && !b->enable_sent_) {
            // Set before the callback, so a change made inside on_enabled finds it already sent
            // and can pair it with on_disabled.
            b->enable_sent_ = true;
            b->on_enabled();
            if (!b->started_) scene_->pending_start_.push_back(b);
          }
        } else {
          if (b->enable_sent_) {
            b->enable_sent_ = false;
            b->on_disabled();
          }
          // Deactivating the object ends sequences even for a disabled behaviour; merely disabling
          // a behaviour does not, as on_effective_enabled_changed leaves them alone.
          engine().stop_sequences_of(*b);
        }
      } else if (c->enabled_) {
        c->on_effective_enabled_changed(now);
      }
    }
  }
  // Reads the member again instead of using now, because a callback above may have changed the
  // activation.
  for (auto& ch : children_) ch->update_active_in_hierarchy(active_in_hierarchy_);
}

Object* Object::root() {
  Object* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

Object* Object::child(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

// For "HUD/Text" the first pass finds HUD and cuts the path to "Text", the second finds Text and
// stops. Only the first child with a matching name is followed, with no return to a later one of
// the same name. An empty path gives null.
Object* Object::find_child(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name == part) {
        next = ch.get();
        break;
      }
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Object*>(cur == this ? nullptr : cur);
}

// A match deep under the first child wins over a direct second child, because each subtree is
// finished before the next sibling is tried.
Object* Object::find_descendant(std::string_view n) const {
  for (auto& ch : children_) {
    if (ch->name == n) return ch.get();
    if (auto* f = ch->find_descendant(n)) return f;
  }
  return nullptr;
}

int Object::sibling_index() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  // Reached by a template root, which is held in templates_ and not in roots_.
  return -1;
}

// An object counts as its own child here.
bool Object::is_child_of(const Object* other) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == other) return true;
  return false;
}

std::unique_ptr<Object> Object::detach_from_parent() {
  // A child sits in its parent's list; a root in the scene's roots or templates.
  auto take = [this](std::vector<std::unique_ptr<Object>>& list) -> std::unique_ptr<Object> {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == this) {
        // Ownership moves out before the erase, which then removes an empty slot and does not
        // destroy the object.
        std::unique_ptr<Object> self = std::move(*it);
        list.erase(it);
        return self;
      }
    return nullptr;
  };
  std::unique_ptr<Object> self = parent_ ? take(parent_->children_) : take(scene_->roots_);
  if (!self && !parent_) self = take(scene_->templates_);
  if (self && parent_) {
    // The watches in this subtree leave the old ancestors' counts.
    parent_->count_watches(-static_cast<int>(watched_below_));
    parent_ = nullptr;
  }
  return self;
}

void Object::set_parent(Object* new_parent, bool keep_world_pose) {
  if (new_parent == parent_ || new_parent == this) return;
  if (new_parent && new_parent->is_child_of(this)) return;  // would make a cycle
  // The world pose must be read while the old parent is still linked.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossy_scale();
  auto self = detach_from_parent();
  if (!self) return;
  parent_ = new_parent;
  if (new_parent) {
    new_parent->children_.push_back(std::move(self));
    new_parent->count_watches(static_cast<int>(watched_below_));
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  if (keep_world_pose) {
    set_position(wp);
    set_rotation(wr);
    // Divides the world scale by the new parent's: 2 under a parent of 4 becomes 0.5. An axis
    // where the parent is zero keeps the world value.
    Vec3 ps = new_parent ? new_parent->lossy_scale() : Vec3::one();
    local_scale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  // The world pose follows the new parent whether or not the local one was kept.
  pose_written();
  // Runs after the pose is settled, so callbacks triggered here see the object in its final place.
  update_active_in_hierarchy(new_parent ? new_parent->active_in_hierarchy_ : true);
  // Taken out of a tree that is being destroyed, it lives on: its behaviours step again.
  bool doomed = destroy_pending_;
  for (Object* p = parent_; p && !doomed; p = p->parent_) doomed = p->destroy_pending_;
  if (!doomed) revive_steps(*this);
}

void Object::revive_steps(Object& o) {
  for (auto& c : o.components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->object_dying_) {
      b->object_dying_ = false;
      b->refresh_runs();
    }
  // A child with its own pending destruction keeps its behaviours stopped, along with its subtree.
  for (auto& ch : o.children_)
    if (!ch->destroy_pending_) revive_steps(*ch);
}

// The epoch stamp limits the walk to one per drain. With the epoch at 5, the first write stamps 5
// and reports; further writes return in pose_written until pose_sink_drained makes it 6.
void Object::mark_moved() {
  moved_epoch_ = pose_epoch_.load(std::memory_order_relaxed);
  if (pose_sink_) pose_sink_->push_back(this);
  for (auto& ch : children_)
    if (ch->watched_below_ && ch->moved_epoch_ != moved_epoch_) ch->mark_moved();
}

void Object::set_mirrored_pose(Vec3 position, const Quat* rotation) {
  const uint32_t was = moved_epoch_;
  // Stamping the object as already walked keeps the two setters from reporting it. The loop below
  // reports the descendants, and the old stamp is then restored so later writes count again.
  moved_epoch_ = pose_epoch_.load(std::memory_order_relaxed);
  set_position(position);
  if (rotation) set_rotation(*rotation);
  for (auto& ch : children_)
    if (ch->watched_below_ && ch->moved_epoch_ != moved_epoch_) ch->mark_moved();
  moved_epoch_ = was;
}

void Object::watch_pose(std::vector<Object*>* sink, void* data) {
  if (!sink) return;
  pose_sink_ = sink;
  pose_watch_data_ = data;
  // Watches are counted, but there is one sink and one data pointer, so a later call replaces
  // both.
  ++pose_watches_;
  count_watches(1);
  // An ancestor may already be stamped for this epoch and would not walk down again, so the object
  // is entered directly.
  sink->push_back(this);
}

void Object::unwatch_pose(std::vector<Object*>* sink) {
  // A call with a different sink, or without a watch, changes nothing.
  if (pose_sink_ != sink || pose_watches_ == 0) return;
  count_watches(-1);
  if (--pose_watches_ > 0) return;
  std::erase(*sink, this);
  pose_sink_ = nullptr;
  pose_watch_data_ = nullptr;
}

Vec3 Object::lossy_scale() const {
  Vec3 s = local_scale;
  // Multiplies axis by axis and ignores rotations between levels, so it is only approximate when a
  // turned child sits under an unevenly scaled parent.
  for (const Object* p = parent_; p; p = p->parent_) s = tl::scale(s, p->local_scale);
  return s;
}

Vec3 Object::position() const {
  if (!parent_) return local_position;
  return parent_->transform_point(local_position);
}

void Object::set_position(Vec3 p) {
  local_position = parent_ ? parent_->inverse_transform_point(p) : p;
}

Quat Object::rotation() const {
  Quat q = local_rotation;
  for (const Object* p = parent_; p; p = p->parent_) q = p->local_rotation * q;
  return q;
}

void Object::set_rotation(Quat q) {
  // Solves parent * local = q for local. Normalizing keeps rounding errors from building up over
  // repeated writes.
  local_rotation = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
}

void Object::world_pose(Vec3& position, Quat& rotation) const {
  // The local position is already in the parent's space, so this object's own scale is not
  // applied.
  Vec3 p = local_position;
  Quat q = local_rotation;
  // The same operations in the same order as transform_point and rotation(), but for
  // scaling by one, which changes no value.
  for (const Object* a = parent_; a; a = a->parent_) {
    const Vec3& s = a->local_scale;
    if (s.x != 1 || s.y != 1 || s.z != 1) p = tl::scale(p, s);
    p = a->local_rotation * p + a->local_position;
    q = a->local_rotation * q;
  }
  position = p;
  rotation = q;
}

Vec3 Object::transform_point(Vec3 local) const {
  Vec3 p = local_rotation * tl::scale(local, local_scale) + local_position;
  return parent_ ? parent_->transform_point(p) : p;
}

// Undoes transform_point from the root down. With position 1, scale 2 and no rotation, local 3
// maps to 7, and back through (7 - 1) / 2 to 3. A zero scale axis skips the division.
Vec3 Object::inverse_transform_point(Vec3 world) const {
  Vec3 p = parent_ ? parent_->inverse_transform_point(world) : world;
  p = local_rotation.inverse() * (p - local_position);
  return {local_scale.x != 0 ? p.x / local_scale.x : p.x, local_scale.y != 0 ? p.y / local_scale.y : p.y,
          local_scale.z != 0 ? p.z / local_scale.z : p.z};
}

Mat4 Object::local_to_world() const {
  Mat4 m = Mat4::trs(local_position, local_rotation, local_scale);
  return parent_ ? parent_->local_to_world() * m : m;
}

void Object::look_at(Vec3 target, Vec3 world_up) {
  Vec3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (d.sqr_length() < 1e-12f) return;
  set_rotation(Quat::look_rotation(d, world_up));
}

void Object::rotate(Vec3 e, Space space) {
  Quat q = Quat::euler(e);
  if (space == Space::Self) {
    local_rotation = (local_rotation * q).normalized();
  } else {
    Quat w = rotation();
    // The product reduces to q * w, a turn about the world axes.
    set_rotation(w * (w.inverse() * q * w));
  }
}

void Object::rotate_around(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::angle_axis(degrees, axis);
  Vec3 p = position();
  // Turning 180 degrees about y around the origin takes (1, 0, 0) to (-1, 0, 0); the next line
  // turns the object by the same amount.
  set_position(point + q * (p - point));
  set_rotation(q * rotation());
}

void Object::translate(Vec3 d, Space space) {
  // Self means along the object's own axes, but the distance stays in world units, unaffected by
  // scale.
  if (space == Space::Self) d = rotation() * d;
  set_position(position() + d);
}

Component* Object::attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner and the mirrored flags are set before the scene hears of the component.
  raw->object_ = this;
  if (auto* b = dynamic_cast<Behaviour*>(raw)) {
    b->object_active_ = active_in_hierarchy_;
    b->object_dying_ = destroy_pending_;
    b->refresh_runs();
  }
  components_.push_back(std::move(c));
  if (scene_) scene_->on_component_attached(*raw);
  return raw;
}

Component* Object::get_by_type(const TypeInfo& type) const {
  for (auto& c : components_)
    if (c->type().is_a(type)) return c.get();
  return nullptr;
}

// Disabled behaviours still receive the message; only an inactive object drops it. The list is
// copied because an operation may add components.
void Object::send_message(std::string_view op, const Value& arg) {
  if (!active_in_hierarchy_) return;
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  for (Component* c : comps)
    if (c->alive() && dynamic_cast<Behaviour*>(c)) c->call(op, arg);
}

void Object::send_message_upwards(std::string_view op, const Value& arg) {
  // A receiver may destroy this object, so the walk checks the reference before following another
  // parent link.
  Ref<Object> self(this);
  for (Object* o = this; o; o = o->parent_) {
    o->send_message(op, arg);
    if (!self) break;
  }
}

// ---------------------------------------------------------------- Component

Component::~Component() { token_->alive = false; }

Scene& Component::scene() const { return *object_->scene(); }
Engine& Component::engine() const { return object_->scene()->engine(); }

bool Component::is_active_and_enabled() const { return enabled_ && object_ && object_->active_in_hierarchy(); }

void Component::set_enabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Refreshed before the callback and also outside a live scene, so runs_ follows the flag even
  // when no callback is sent.
  refresh_runs();
  if (object_ && object_->scene_live() && object_->active_in_hierarchy()) on_effective_enabled_changed(e);
}

bool Component::call(std::string_view op, const Value& arg) {
  const OpInfo* info = type().find_op(op);
  if (!info) return false;
  return info->call(this, arg);
}

// ---------------------------------------------------------------- Behaviour

Behaviour::~Behaviour() = default;

// Clears one bit: 7 without the physics step (2) leaves 5. The empty defaults call this, so an
// override that calls its base version drops its own step.
void Behaviour::skip_step(uint8_t step) {
  steps_ = static_cast<uint8_t>(steps_ & ~step);
  if (object_ptr() && object().scene()) object().scene()->steps_dirty_ = true;
}

void Behaviour::on_effective_enabled_changed(bool now) {
  // Until it is created, a behaviour is left to awaken, and nothing is sent from here.
  if (!created_) {
    scene().awaken(*this);
    return;
  }
  if (now && !enable_sent_) {
    enable_sent_ = true;
    on_enabled();
    if (!started_) scene().pending_start_.push_back(this);
  } else if (!now && enable_sent_) {
    enable_sent_ = false;
    on_disabled();
  }
}

SequenceHandle Behaviour::start_sequence(Sequence seq) { return engine().start_sequence(*this, std::move(seq)); }
void Behaviour::stop_sequence(const SequenceHandle& h) { engine().stop_sequence(h); }
void Behaviour::stop_all_sequences() { engine().stop_sequences_of(*this); }

void Behaviour::invoke(std::string_view op, float delay, const Value& arg) {
  // The name is copied because the caller's view may not outlive the delay.
  engine().schedule_invoke(*this, std::string(op), delay, arg);
}
void Behaviour::cancel_invoke(std::string_view op) { engine().cancel_invokes(*this, op); }
bool Behaviour::is_invoking(std::string_view op) const { return engine().is_invoking(*this, op); }
void Behaviour::log(std::string_view line) const { engine().log(line); }

}  // namespace tl
