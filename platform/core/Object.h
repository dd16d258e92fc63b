#pragma once
// Scene objects, components and behaviours.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ComponentPool.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/core/TypeInfo.h"

namespace tl {

class Scene;
class Engine;
class Collider;

enum class Space { Self, World };

// A local transform value (position, rotation or scale) that tells its object whenever it
// is written with a new value, so whatever mirrors world poses elsewhere (the physics world)
// only looks at what moved. Reads are plain reads of the value. A copy is a plain value of its own.
template <class T>
class Tracked : public T {
 public:
  Tracked(const Tracked& o) : T(o) {}
  Tracked& operator=(const Tracked& o) { return *this = static_cast<const T&>(o); }
  Tracked& operator=(const T& v) {
    // The same value again (an animation holding a key) moves nothing.
    if (std::memcmp(static_cast<const T*>(this), &v, sizeof(T)) == 0) return *this;
    T::operator=(v);
    written();
    return *this;
  }
  template <class U>
  Tracked& operator+=(const U& d) {
    T::operator+=(d);
    written();
    return *this;
  }
  template <class U>
  Tracked& operator-=(const U& d) {
    T::operator-=(d);
    written();
    return *this;
  }
  template <class U>
  Tracked& operator*=(const U& d) {
    T::operator*=(d);
    written();
    return *this;
  }

 private:
  friend class Object;
  Tracked(Object* owner, const T& v) : T(v), owner_(owner) {}
  void written();
  Object* owner_ = nullptr;
};

class Object {
 public:
  Object(Scene* scene, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Scene* scene() const { return scene_; }
  Engine& engine() const;
  Ref<Object> ref() { return Ref<Object>(this); }
  const LifeTokenPtr& life_token() const { return token_; }
  bool destroyed() const { return destroy_pending_ || !token_->alive; }
  bool destroy_pending() const { return destroy_pending_; }

  // Activation. Deactivating an object disables the steps of its behaviours and stops
  // their sequences; the children follow their parent.
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // Hierarchy.
  Object* parent() const { return parent_; }
  Object* root();
  int child_count() const { return static_cast<int>(children_.size()); }
  Object* child(int index) const;
  // A name or a slash path below this object ("Canvas/HUD/PTSText"); inactive ones count.
  Object* find_child(std::string_view path) const;
  // Depth-first search of the whole subtree by name.
  Object* find_descendant(std::string_view name) const;
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
  void set_parent(Object* new_parent, bool keep_world_pose = true);
  int sibling_index() const;
  bool is_child_of(const Object* other) const;

  // Transform.
  Tracked<Vec3> local_position{this, Vec3{}};
  Tracked<Quat> local_rotation{this, Quat{}};
  Tracked<Vec3> local_scale{this, Vec3::one()};

  Vec3 position() const;
  void set_position(Vec3 p);
  Quat rotation() const;
  // Both in one walk up the parents: exactly what position() and rotation() give.
  void world_pose(Vec3& position, Quat& rotation) const;
  void set_rotation(Quat q);
  void set_pose(Vec3 p, Quat q) {
    set_position(p);
    set_rotation(q);
  }
  Vec3 euler_angles() const { return rotation().euler_angles(); }
  void set_euler_angles(Vec3 e) { set_rotation(Quat::euler(e)); }
  Vec3 local_euler_angles() const { return local_rotation.euler_angles(); }
  void set_local_euler_angles(Vec3 e) { local_rotation = Quat::euler(e); }
  Vec3 lossy_scale() const;
  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void set_forward(Vec3 f) { set_rotation(Quat::look_rotation(f)); }
  void look_at(Vec3 target, Vec3 world_up = Vec3::up());
  void rotate(Vec3 euler_degrees, Space space = Space::Self);
  void rotate_around(Vec3 point, Vec3 axis, float degrees);
  void translate(Vec3 delta, Space space = Space::Self);
  Mat4 local_to_world() const;
  Vec3 transform_point(Vec3 local) const;
  Vec3 inverse_transform_point(Vec3 world) const;
  Vec3 transform_direction(Vec3 local) const { return rotation() * local; }
  Vec3 inverse_transform_direction(Vec3 world) const { return rotation().inverse() * world; }

  // Pose watching, for a mirror of world poses (the physics world) that syncs only what
  // moved. A watched object is put in `sink` (once, until the next drain) whenever its
  // world pose may have changed: its own transform, an ancestor's, or its parent.
  // Watching puts the object in the sink once at the start. An object leaves the sink when
  // its last watch ends or it is destroyed, so everything in the sink is alive and
  // watched; a sink must therefore outlive its watchers or unwatch them first. `data` is whatever the sink's owner keeps about the object, handed back by
  // pose_watch_data() while it is watched.
  void watch_pose(std::vector<Object*>* sink, void* data = nullptr);
  void unwatch_pose(std::vector<Object*>* sink);
  void* pose_watch_data() const { return pose_watch_data_; }
  // For a sink's owner writing back a pose it mirrors itself (a physics body after a step):
  // set_position and, given one, set_rotation, reporting what lies below the object but not
  // the object itself, whose later writes report it as usual.
  void set_mirrored_pose(Vec3 position, const Quat* rotation);
  // Call after taking everything out of a sink: the next write walks the tree again.
  static void pose_sink_drained() { pose_epoch_.fetch_add(1, std::memory_order_relaxed); }

  // Components.
  template <class T, class... Args>
  T& add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component* add_component(std::unique_ptr<Component> c) { return attach(std::move(c)); }
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_all() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Searches this object and then its subtree, depth first; inactive objects only on request.
  template <class T>
  T* get_in_children(bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_ && scene_live()) return nullptr;
    if (auto* t = get<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->get_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  void get_all_in_children(std::vector<T*>& out, bool include_inactive = false) const {
    if (!include_inactive && !active_in_hierarchy_ && scene_live()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->get_all_in_children<T>(out, include_inactive);
  }
  template <class T>
  std::vector<T*> get_all_in_children(bool include_inactive = false) const {
    std::vector<T*> out;
    get_all_in_children(out, include_inactive);
    return out;
  }
  template <class T>
  T* get_in_parent() const {
    for (const Object* o = this; o; o = o->parent_)
      if (auto* t = o->get<T>()) return t;
    return nullptr;
  }
  Component* get_by_type(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Sends a named operation with one argument to every behaviour of this object and its
  // parents. A missing receiver is not an error.
  void send_message_upwards(std::string_view op, const Value& arg = {});
  // The same, on this object only.
  void send_message(std::string_view op, const Value& arg = {});

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;
  friend class Behaviour;
  friend void collect_tokens(Object&, void*);
  Component* attach(std::unique_ptr<Component> c);
  bool scene_live() const;
  void update_active_in_hierarchy(bool parent_active);
  static void revive_steps(Object& o);
  std::unique_ptr<Object> detach_from_parent();
  template <class T>
  friend class Tracked;
  // Nothing to report from a subtree that nobody watches.
  void pose_written() {
    if (watched_below_ && moved_epoch_ != pose_epoch_.load(std::memory_order_relaxed)) mark_moved();
  }
  // Adds n watches to this object's count and its ancestors'.
  void count_watches(int n) {
    for (Object* a = this; a; a = a->parent_) a->watched_below_ = static_cast<uint32_t>(int64_t(a->watched_below_) + n);
  }
  void mark_moved();

  Scene* scene_;
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_pending_ = false;
  bool is_template_ = false;
  LifeTokenPtr token_ = LifeTokenPtr::make();
  // Pose watching: where this object goes when it moves, the watches on it and in its
  // whole subtree, and the sink drain (epoch) in which this subtree was last walked; a walk
  // stops at a node already walked since, and skips subtrees without watches.
  std::vector<Object*>* pose_sink_ = nullptr;
  void* pose_watch_data_ = nullptr;
  uint32_t pose_watches_ = 0;
  uint32_t watched_below_ = 0;
  uint32_t moved_epoch_ = 0;
  static inline std::atomic<uint32_t> pose_epoch_{1};
};

template <class T>
void Tracked<T>::written() {
  if (owner_) owner_->pose_written();
}

class Component {
 public:
  Component() = default;
  // A copy belongs to no object yet and has a life of its own.
  Component(const Component& o) : enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component();
  static void* operator new(std::size_t size) { return component_alloc(size); }
  static void operator delete(void* p, std::size_t size) noexcept { component_free(p, size); }

  virtual const TypeInfo& type() const = 0;
  virtual std::unique_ptr<Component> clone_component() const = 0;
  static void describe(TypeBuilder&) {}
  using Base = void;
  static constexpr const char* type_name = "Component";

  Object& object() const { return *object_; }
  Object* object_ptr() const { return object_; }
  Scene& scene() const;
  Engine& engine() const;
  const LifeTokenPtr& life_token() const { return token_; }
  bool alive() const { return token_->alive; }

  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  // Enabled and on an active object.
  bool is_active_and_enabled() const;

  template <class T>
  T* get() const { return object_->get<T>(); }
  template <class T>
  T* get_in_children(bool include_inactive = false) const { return object_->get_in_children<T>(include_inactive); }
  template <class T>
  T* get_in_parent() const { return object_->get_in_parent<T>(); }

  // Calls an operation of this component's class by name. Returns false when there is none.
  bool call(std::string_view op, const Value& arg = {});

 protected:
  // Called when the enabled flag or the object's activation changes the effective state.
  virtual void on_effective_enabled_changed(bool) {}

 private:
  friend class Object;
  friend class Scene;
  friend class Engine;
  friend class Behaviour;
  Object* object_ = nullptr;
  LifeTokenPtr token_ = LifeTokenPtr::make();
  bool enabled_ = true;
  // Behaviour state, kept here to pack it beside the enabled flag: the frame loop reads
  // one cache line per behaviour.
  bool created_ = false;
  bool started_ = false;
  bool enable_sent_ = false;
  // A class that does not override a step is dropped from that step's list the first
  // time the empty default runs.
  uint8_t steps_ = 7;
  // Mirrors of the object's state.
  bool object_active_ = false;
  bool object_dying_ = false;
  // All of the above at once, for the per-step loops.
  bool runs_ = false;
  void refresh_runs() { runs_ = started_ && enabled_ && object_active_ && !object_dying_; }
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& o) : Component(o) {}
  ~Behaviour() override;
  static void describe(TypeBuilder&) {}
  using Base = void;
  static constexpr const char* type_name = "Behaviour";

  /// Called once when the object is created (or first activated), before anything else.
  virtual void on_created() {}
  /// Called after on_created and whenever the behaviour becomes enabled on an active object.
  virtual void on_enabled() {}
  /// Called when the behaviour or its object stops being active, and before on_destroyed.
  virtual void on_disabled() {}
  /// Called once before the behaviour's first per-frame step; every object of the scene exists.
  virtual void on_first_frame() {}
  /// Called every frame while enabled on an active object.
  virtual void on_frame() { skip_step(kFrameStep); }
  /// Called every physics step, with the time's delta set to the step length.
  virtual void on_physics_step() { skip_step(kPhysicsStep); }
  /// Called every frame after all per-frame steps and sequences.
  virtual void on_late_frame() { skip_step(kLateStep); }
  /// Called when the object is destroyed, if on_created ran.
  virtual void on_destroyed() {}
  /// Called when another collider enters a trigger on this object (or this object's collider enters one).
  virtual void on_trigger_entered(Collider& other) {}
  /// Called when the object's renderers have left the view of every camera.
  virtual void on_became_invisible() {}

  // Timed sequences.
  SequenceHandle start_sequence(Sequence seq);
  void stop_sequence(const SequenceHandle& h);
  void stop_all_sequences();

  // Operations by name after a delay in scaled seconds.
  void invoke(std::string_view op, float delay, const Value& arg = {});
  void cancel_invoke(std::string_view op = {});
  bool is_invoking(std::string_view op) const;

  void log(std::string_view line) const;

  bool created() const { return created_; }
  bool started() const { return started_; }

  static constexpr uint8_t kFrameStep = 1, kPhysicsStep = 2, kLateStep = 4;
  bool wants_step(uint8_t step) const { return (steps_ & step) != 0; }
  // Whether the frame loop steps this behaviour now; reads only the behaviour itself.
  bool runs() const { return runs_; }

 protected:
  void on_effective_enabled_changed(bool now) override;
  // For engine components that only use the lifecycle: no per-step calls at all.
  void steps_none() { steps_ = 0; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Object;
  void skip_step(uint8_t step);
};

}  // namespace tl
