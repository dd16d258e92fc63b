/*
 * Steps the active scene and the persistent one frame by frame, and swaps the active one.
 * load_scene() and load_scene_async() only record a request, which frame() acts on near its end
 * through process_scene_loads(), build_scene() and switch_to(); open_scene() does the same work at
 * once. g_current, one per thread, points at this engine while frames, builders and switches run,
 * and then goes back to the engine that was current before, if there was one.
 */
#include "platform/core/Engine.h"

#include <algorithm>

namespace tl {

namespace {
thread_local Engine* g_current = nullptr;
}

Engine* current_engine() { return g_current; }

Engine::Engine() {
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  persistent_->activate();
  // A second engine on the same thread leaves the first one current outside its own work.
  if (!g_current) g_current = this;
}

Engine::~Engine() {
  // Pieces go first because their jobs point at scenes and may still have workers running. The
  // scenes are freed only once their objects and the sequences have been cleared.
  assets_.clear();
  if (active_) active_->destroy_everything();
  persistent_->destroy_everything();
  sequences_.clear();
  active_.reset();
  persistent_.reset();
  if (g_current == this) g_current = nullptr;
}

// One frame, in the order every behaviour relies on: first-frame steps of what was
// created since, physics steps catching up with the scaled time, first-frame steps of
// what those created, frame steps, sequences and delayed calls, pieces that arrived, late
// steps, the picture, end-of-frame waits, then what was destroyed and the scene switch.
void Engine::frame(float real_dt, const std::function<void()>& render) {
  Engine* prev = g_current;
  g_current = this;
  const float dt = time_.begin_frame(real_dt);
  Scene* scenes[2] = {active_.get(), persistent_.get()};
  for (Scene* s : scenes)
    if (s) s->run_first_frame_steps();

  // Time short of a full step carries over: with a fixed step of 0.02 and dt 0.05, two steps run
  // and 0.01 stays for the next frame.
  fixed_accumulator_ += dt;
  int steps = 0;
  while (time_.fixed_delta_time > 0 && fixed_accumulator_ + 1e-7 >= time_.fixed_delta_time &&
         steps < max_physics_steps_per_frame) {
    time_.in_physics_step = true;
    // Physics steps read the fixed step as delta_time; the frame's own dt is put back before
    // sequences resume.
    time_.delta_time = time_.fixed_delta_time;
    for (Scene* s : scenes)
      if (s) s->run_physics_steps();
    time_.fixed_time += time_.fixed_delta_time;
    fixed_accumulator_ -= time_.fixed_delta_time;
    ++steps;
    time_.in_physics_step = false;
    time_.delta_time = dt;
    // Rises once per physics step and once more before the NextFrame resume, so a frame with two
    // physics steps adds 3.
    ++pass_;
    sequences_.resume(WaitKind::PhysicsStep);
  }
  if (steps >= max_physics_steps_per_frame) fixed_accumulator_ = 0;

  for (Scene* s : scenes)
    if (s) s->run_first_frame_steps();
  for (Scene* s : scenes)
    if (s) s->run_frame_steps();
  ++pass_;
  sequences_.resume(WaitKind::NextFrame);
  delayed_.run_due_invokes();
  delayed_.run_due_destroys();
  assets_.process(active_.get());
  for (Scene* s : scenes)
    if (s) s->run_late_steps();
  if (render) render();
  sequences_.resume(WaitKind::EndOfFrame);
  for (Scene* s : {active_.get(), persistent_.get()})
    if (s) s->flush_destroyed();
  sequences_.cleanup();
  // Must follow the last use of the scenes array, whose raw pointer to the active scene a switch
  // would leave dangling.
  process_scene_loads();
  input_.end_frame();
  g_current = prev ? prev : this;
}

// ---------------------------------------------------------------- scenes

std::unique_ptr<Scene> Engine::build_scene(const std::string& name) {
  if (const SceneCatalogue::Entry* e = catalogue_.find(name)) {
    auto s = std::make_unique<Scene>(*this, e->name, e->build_index);
    // Makes current_engine() answer with this engine while the builder runs. The scene is not
    // activated until switch_to().
    Engine* prev = g_current;
    g_current = this;
    e->builder(*s);
    g_current = prev;
    return s;
  }
  log("scene \"" + name + "\" is not in the build");
  return nullptr;
}

// There is room for one name: a later call in the same frame replaces an earlier one, and an empty
// name counts as no request.
void Engine::load_scene(std::string_view name) { pending_sync_load_ = std::string(name); }

void Engine::load_scene(int build_index) {
  std::string n = scene_name_at(build_index);
  if (n.empty()) {
    log("no scene at build position " + std::to_string(build_index));
    return;
  }
  load_scene(n);
}

SceneLoadPtr Engine::load_scene_async(std::string_view name) {
  auto op = std::make_shared<SceneLoad>();
  op->scene = std::string(name);
  // The queue and the caller share the load, so the caller can hold it back through
  // allow_scene_activation and watch progress.
  async_loads_.push_back(op);
  return op;
}

Scene& Engine::open_scene(std::string_view name) {
  auto s = build_scene(std::string(name));
  // An unknown name still opens an empty scene, with build index -1.
  if (!s) s = std::make_unique<Scene>(*this, std::string(name), -1);
  switch_to(std::move(s));
  return *active_;
}

// next must not be null: it is activated without a check.
void Engine::switch_to(std::unique_ptr<Scene> next) {
  Engine* prev = g_current;
  g_current = this;
  if (active_) {
    // Comes before the scene is destroyed, because waiting jobs hold a raw pointer to it.
    assets_.drop_scene(active_.get());
    active_->destroy_everything();
    active_.reset();
    sequences_.cleanup();
  }
  active_ = std::move(next);
  active_->activate();
  g_current = prev ? prev : this;
}

void Engine::process_scene_loads() {
  if (!pending_sync_load_.empty()) {
    std::string name;
    // Empties the request before building, so a load asked for by the builder itself is kept for
    // the next frame.
    name.swap(pending_sync_load_);
    if (auto s = build_scene(name)) {
      // A direct load that succeeds discards the waiting asynchronous ones; after an unknown name
      // they carry on below.
      async_loads_.clear();
      switch_to(std::move(s));
      return;
    }
  }
  for (size_t i = 0; i < async_loads_.size(); ++i) {
    auto op = async_loads_[i];
    op->frames_started += 1;
    if (!op->prepared && op->frames_started >= 1) {
      // Built on the first pass and then kept, not activated, beside the running scene until
      // activation is allowed.
      op->prepared = build_scene(op->scene);
      if (!op->prepared) {
        // A scene missing from the build leaves the load hanging, as a broken build would.
        continue;
      }
    }
    op->progress = op->allow_scene_activation ? 1.0f : 0.9f;
    if (op->prepared && op->allow_scene_activation) {
      auto s = std::move(op->prepared);
      op->done = true;
      op->progress = 1.0f;
      // The first load ready to activate wins; the others are dropped with done still false. op is
      // a shared copy, so it outlives the clear.
      async_loads_.clear();
      switch_to(std::move(s));
      return;
    }
    op->progress = 0.9f;
  }
}

// Moves the whole tree that o belongs to, starting from its root, and does nothing if that tree is
// already persistent.
void Engine::keep_across_loads(Object& o) {
  Object* root = o.root();
  if (root->scene() == persistent_.get()) return;
  Scene* from = root->scene();
  auto owned = root->detach_from_parent();
  if (!owned) return;
  std::vector<Object*> stack{root};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    x->scene_ = persistent_.get();
    for (auto& c : x->components_) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        auto& list = from->behaviours_;
        list.erase(std::remove(list.begin(), list.end(), b), list.end());
        auto& ps = from->pending_start_;
        // A behaviour still waiting for its first-frame step must wait in the new scene's list
        // too, or that step would be lost.
        bool pending = std::find(ps.begin(), ps.end(), b) != ps.end();
        ps.erase(std::remove(ps.begin(), ps.end(), b), ps.end());
        persistent_->behaviours_.push_back(b);
        if (pending) persistent_->pending_start_.push_back(b);
      }
    }
    for (auto& ch : x->children_) stack.push_back(ch.get());
  }
  persistent_->roots_.push_back(std::move(owned));
  from->steps_dirty_ = true;
  persistent_->steps_dirty_ = true;
}

// ---------------------------------------------------------------- lookups

Object* Engine::find(std::string_view name) const {
  if (active_)
    if (auto* o = active_->find(name, false)) return o;
  return persistent_->find(name, false);
}

Object* Engine::find_any(std::string_view name) const {
  if (active_)
    if (auto* o = active_->find(name, true)) return o;
  return persistent_->find(name, true);
}

Object* Engine::find_with_tag(std::string_view tag) const {
  auto all = find_all_with_tag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<Object*> Engine::find_all_with_tag(std::string_view tag) const {
  std::vector<Object*> out;
  if (active_) out = active_->find_all_with_tag(tag);
  auto more = persistent_->find_all_with_tag(tag);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

Component* Engine::find_component(const TypeInfo& type) const {
  // In scene order, and a component on an active object before one on an inactive object
  // (of ten rifles only the shown one is the live one).
  Component* inactive = nullptr;
  for (Scene* s : {active_.get(), persistent_.get()}) {
    if (!s) continue;
    std::vector<Object*> stack;
    // Pushed in reverse so the first root is popped first; children are treated alike, which
    // visits each parent before its children, in order.
    for (auto it = s->roots().rbegin(); it != s->roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (auto* c = o->get_by_type(type)) {
        if (o->active_in_hierarchy()) return c;
        if (!inactive) inactive = c;
      }
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
    }
  }
  return inactive;
}

}  // namespace tl
