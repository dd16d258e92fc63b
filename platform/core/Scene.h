#pragma once
// A scene: its objects, its templates and its systems (physics world, navigation,
// animation ...), each stepped by the engine's frame loop.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

class Engine;

// A per-scene service the frame loop steps: physics, navigation agents, animation ...
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// Before the physics step's behaviours run.
  virtual void before_physics_step(float dt) {}
  /// Steps the world once; runs after the behaviours' physics steps.
  virtual void physics_step(float dt) {}
  /// After every per-frame step, before sequences resume.
  virtual void after_frame(float dt) {}
  /// After the late step, before rendering.
  virtual void after_late_frame(float dt) {}
  /// An object with components this system tracks is going away.
  virtual void on_object_destroyed(Object& o) {}
};

class Scene {
 public:
  Scene(Engine& engine, std::string name, int build_index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int build_index() const { return build_index_; }
  Engine& engine() const { return engine_; }
  // A live scene runs lifecycle steps as soon as objects and components appear in it.
  bool live() const { return live_; }

  // Creates an object at the root or under a parent.
  Object& create(std::string name, Object* parent = nullptr);
  // A template lives outside the world: no steps run on it, copies of it do.
  Object& create_template(std::string name);
  // Copies an object tree (template or live) into this scene; handles inside the copied
  // tree point at the copy.
  Object& instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
  Object& instantiate(const Object& original, Object* parent = nullptr);

  void destroy(Object& o, float delay = 0);
  void destroy(Component& c);

  const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
  Object* find(std::string_view path_or_name, bool include_inactive = false) const;
  Object* find_template(std::string_view name) const;
  std::vector<Object*> find_all_with_tag(std::string_view tag) const;
  template <class T>
  T* find_first(bool include_inactive = false) const {
    for (auto& r : roots_)
      if (auto* t = r->get_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    for (auto& r : roots_) r->get_all_in_children<T>(out, include_inactive);
    return out;
  }

  template <class T>
  T& system() {
    auto key = std::type_index(typeid(T));
    auto it = systems_by_type_.find(key);
    if (it != systems_by_type_.end()) return *static_cast<T*>(it->second);
    auto s = std::make_unique<T>(*this);
    T& ref = *s;
    systems_by_type_[key] = s.get();
    systems_.push_back(std::move(s));
    return ref;
  }
  template <class T>
  T* find_system() const {
    auto it = systems_by_type_.find(std::type_index(typeid(T)));
    return it == systems_by_type_.end() ? nullptr : static_cast<T*>(it->second);
  }
  const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }

  // Defers lifecycle steps while a tree is being built in a live scene, then runs them in
  // creation order, so a copy's behaviours see a complete tree in on_created.
  class Batch {
   public:
    explicit Batch(Scene& s);
    ~Batch();

   private:
    Scene& s_;
  };

  // Frame-loop entry points (called by the engine).
  void activate();  // runs the pending creation steps of a freshly built scene
  void run_first_frame_steps();
  void run_physics_steps();
  void run_frame_steps();
  void run_late_steps();
  void flush_destroyed();
  void destroy_everything();
  int behaviour_count() const;

 private:
  friend class Object;
  friend class Engine;
  friend class Behaviour;
  friend class Component;

  void on_component_attached(Component& c);
  void lifecycle_enter(Object& o);  // created + enabled for a subtree that became live
  void awaken(Behaviour& b);
  void register_behaviour(Behaviour& b);
  void mark_destroy(Object& o);
  static void mark_dying(Object& o);
  void run_destroy_steps(Object& o);
  Object& clone_tree(const Object& src, Object* parent, CloneContext& ctx);
  std::unique_ptr<Object> take_root(Object& o);

  Engine& engine_;
  std::string name_;
  int build_index_;
  bool live_ = false;
  int batch_depth_ = 0;
  std::vector<Behaviour*> pending_awake_;
  std::vector<std::unique_ptr<Object>> roots_;
  std::vector<std::unique_ptr<Object>> templates_;
  std::vector<Behaviour*> behaviours_;  // every behaviour in creation order
  bool behaviours_dirty_ = false;
  // Per-step lists, rebuilt at the start of a frame when something changed.
  std::vector<Behaviour*> frame_list_, physics_list_, late_list_;
  bool steps_dirty_ = true;
  void rebuild_step_lists();
  std::vector<Behaviour*> pending_start_;
  std::vector<Object*> destroy_queue_;
  std::vector<Component*> component_destroy_queue_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::unordered_map<std::type_index, SceneSystem*> systems_by_type_;
};

}  // namespace tl
