#include "platform/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

namespace tl {

namespace {
thread_local Engine* g_current = nullptr;
}

Engine* current_engine() { return g_current; }

// ---------------------------------------------------------------- Random

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hi - 1)(gen_);
}

float Random::range(float lo, float hi) {
  if (hi <= lo) return lo;
  // Both ends included.
  return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1.0f))(gen_);
}

Quat Random::rotation() {
  // Uniform over the sphere of unit quaternions.
  float u1 = value(), u2 = value() * 2 * kPi, u3 = value() * 2 * kPi;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

Vec3 Random::inside_unit_sphere() {
  for (;;) {
    Vec3 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (v.sqr_length() <= 1.0f) return v;
  }
}

Vec2 Random::inside_unit_circle() {
  for (;;) {
    Vec2 v{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (v.x * v.x + v.y * v.y <= 1.0f) return v;
  }
}

// ---------------------------------------------------------------- Engine

struct Engine::AssetJob::Worker {
  std::future<std::shared_ptr<void>> future;
};

Engine::Engine() {
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  persistent_->activate();
  if (!g_current) g_current = this;
}

Engine::~Engine() {
  // Finish worker jobs before the builders they use go away.
  for (auto& j : asset_jobs_)
    if (j.worker && j.worker->future.valid()) j.worker->future.wait();
  asset_jobs_.clear();
  if (active_) active_->destroy_everything();
  persistent_->destroy_everything();
  sequences_.clear();
  active_.reset();
  persistent_.reset();
  if (g_current == this) g_current = nullptr;
}

void Engine::log(std::string_view line) {
  if (log_.size() >= log_capacity) log_.erase(log_.begin(), log_.begin() + static_cast<long>(log_capacity / 2));
  log_.emplace_back(line);
  if (echo_log) {
    // Standard error: standard output is kept for what a command prints as its result.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
}

void Engine::frame(float real_dt, const std::function<void()>& render) {
  Engine* prev = g_current;
  g_current = this;
  Time& t = time_;
  t.unscaled_delta_time = real_dt;
  float dt = std::min(real_dt, t.maximum_delta_time) * t.time_scale;
  t.delta_time = dt;
  t.time += dt;
  t.unscaled_time += real_dt;
  t.frame_count += 1;
  t.smooth_delta_time = t.smooth_delta_time == 0 ? dt : t.smooth_delta_time + (dt - t.smooth_delta_time) * 0.2f;

  Scene* scenes[2] = {active_.get(), persistent_.get()};
  for (Scene* s : scenes)
    if (s) s->run_first_frame_steps();

  // Physics steps catch up with the scaled time in whole steps.
  fixed_accumulator_ += dt;
  int steps = 0;
  while (t.fixed_delta_time > 0 && fixed_accumulator_ + 1e-7 >= t.fixed_delta_time && steps < 1000) {
    t.in_physics_step = true;
    t.delta_time = t.fixed_delta_time;
    for (Scene* s : scenes)
      if (s) s->run_physics_steps();
    t.fixed_time += t.fixed_delta_time;
    fixed_accumulator_ -= t.fixed_delta_time;
    ++steps;
    t.in_physics_step = false;
    t.delta_time = dt;
    ++pass_;
    resume_sequences(WaitKind::PhysicsStep);
  }
  if (steps >= 1000) fixed_accumulator_ = 0;

  for (Scene* s : scenes)
    if (s) s->run_first_frame_steps();
  for (Scene* s : scenes)
    if (s) s->run_frame_steps();
  ++pass_;
  resume_sequences(WaitKind::NextFrame);
  run_invokes();
  run_delayed_destroys();
  process_assets();
  for (Scene* s : scenes)
    if (s) s->run_late_steps();
  if (render) render();
  resume_sequences(WaitKind::EndOfFrame);
  for (Scene* s : {active_.get(), persistent_.get()})
    if (s) s->flush_destroyed();
  cleanup_sequences();
  process_scene_loads();
  input_.end_frame();
  g_current = prev ? prev : this;
}

// ---------------------------------------------------------------- sequences

void Sequence::promise_type::unhandled_exception() {
  state->done = true;
  try {
    throw;
  } catch (const std::exception& e) {
    if (Engine* e2 = current_engine()) e2->log(std::string("sequence failed: ") + e.what());
  } catch (...) {
    if (Engine* e2 = current_engine()) e2->log("sequence failed");
  }
}

SequenceHandle Engine::start_sequence(Behaviour& owner, Sequence seq) { return adopt_sequence(owner, seq.release()); }

SequenceHandle Engine::adopt_sequence(Behaviour& owner, std::shared_ptr<SequenceState> st) {
  if (!st) return {};
  st->owner = &owner;
  st->owner_token = owner.life_token();
  st->id = next_sequence_id_++;
  // A sequence on an inactive object does not start: it would die at its first wait anyway.
  if (!owner.object().active_in_hierarchy()) {
    st->cancelled = true;
    return {};
  }
  sequences_.push_back(st);
  st->running = true;
  st->handle.resume();
  st->running = false;
  return st;
}

void Sequence::await_suspend(std::coroutine_handle<promise_type> parent) {
  SequenceState* pst = parent.promise().state;
  auto child = release();
  Engine* e = pst->owner ? &pst->owner->engine() : nullptr;
  if (!e) return;
  if (!child) {
    e->note_wait(*pst, WaitKind::NextFrame, 0, {});
    return;
  }
  e->note_wait(*pst, WaitKind::Child, 0, {});
  pst->child = child;
  e->adopt_sequence(*pst->owner, child);
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
  SequenceState* st = h.promise().state;
  if (!st->owner) return;
  st->owner->engine().note_wait(*st, kind, amount, pred);
}

void Engine::note_wait(SequenceState& s, WaitKind kind, double amount, std::function<bool()> pred) {
  if (kind == WaitKind::Child) {
    s.wait = WaitKind::Child;
    s.set_at_pass = static_cast<uint64_t>(time_.frame_count);
    return;
  }
  s.wait = kind;
  s.pred = std::move(pred);
  switch (kind) {
    case WaitKind::ScaledSeconds:
      s.until = time_.time + amount;
      s.set_at_pass = static_cast<uint64_t>(time_.frame_count);
      break;
    case WaitKind::RealSeconds:
      s.until = time_.unscaled_time + amount;
      s.set_at_pass = static_cast<uint64_t>(time_.frame_count);
      break;
    case WaitKind::PhysicsStep:
      s.set_at_pass = pass_;
      break;
    default:
      s.set_at_pass = static_cast<uint64_t>(time_.frame_count);
      break;
  }
}

void Engine::resume_sequences(WaitKind phase) {
  const size_t n = sequences_.size();
  const uint64_t frame = static_cast<uint64_t>(time_.frame_count);
  for (size_t i = 0; i < n; ++i) {
    auto st = sequences_[i];
    if (st->done || st->cancelled || st->running) continue;
    if (!st->owner_token || !st->owner_token->alive || !st->owner->object().active_in_hierarchy() ||
        st->owner->object().destroyed()) {
      st->cancelled = true;
      continue;
    }
    bool ready = false;
    switch (st->wait) {
      case WaitKind::None:
        break;
      case WaitKind::NextFrame:
        ready = phase == WaitKind::NextFrame && st->set_at_pass < frame;
        break;
      case WaitKind::ScaledSeconds:
        ready = phase == WaitKind::NextFrame && st->set_at_pass < frame && time_.time + 1e-6 >= st->until;
        break;
      case WaitKind::RealSeconds:
        ready = phase == WaitKind::NextFrame && st->set_at_pass < frame && time_.unscaled_time + 1e-6 >= st->until;
        break;
      case WaitKind::Until:
        ready = phase == WaitKind::NextFrame && st->set_at_pass < frame && st->pred && st->pred();
        break;
      case WaitKind::Child:
        ready = phase == WaitKind::NextFrame && (!st->child || st->child->done || st->child->cancelled);
        break;
      case WaitKind::EndOfFrame:
        ready = phase == WaitKind::EndOfFrame;
        break;
      case WaitKind::PhysicsStep:
        ready = phase == WaitKind::PhysicsStep && st->set_at_pass < pass_;
        break;
    }
    if (!ready) continue;
    st->wait = WaitKind::None;
    st->child.reset();
    st->pred = nullptr;
    st->running = true;
    st->handle.resume();
    st->running = false;
  }
}

void Engine::cleanup_sequences() {
  for (auto& st : sequences_) {
    if (!st->done && !st->cancelled && (!st->owner_token || !st->owner_token->alive)) st->cancelled = true;
  }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                  [](const std::shared_ptr<SequenceState>& s) {
                                    return (s->done || s->cancelled) && !s->running;
                                  }),
                   sequences_.end());
}

void Engine::stop_sequences_of(Behaviour& owner) {
  for (auto& st : sequences_)
    if (st->owner == &owner) st->cancelled = true;
}

void Engine::stop_sequence(const SequenceHandle& h) {
  for (auto st = h.lock(); st; st = st->child) st->cancelled = true;
}

namespace detail {
void start_sequence_on(Component* c, Sequence&& s) {
  if (auto* b = dynamic_cast<Behaviour*>(c)) b->start_sequence(std::move(s));
}
}  // namespace detail

// ---------------------------------------------------------------- invokes and destroys

void Engine::schedule_invoke(Behaviour& owner, std::string op, float delay, Value arg) {
  invokes_.push_back({&owner, owner.life_token(), std::move(op), time_.time + std::max(0.0f, delay), std::move(arg),
                      invoke_order_++});
  (void)0;
}

void Engine::cancel_invokes(Behaviour& owner, std::string_view op) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invoke& i) { return i.owner == &owner && (op.empty() || i.op == op); }),
                 invokes_.end());
}

bool Engine::is_invoking(const Behaviour& owner, std::string_view op) const {
  for (auto& i : invokes_)
    if (i.owner == &owner && i.token->alive && (op.empty() || i.op == op)) return true;
  return false;
}

void Engine::run_invokes() {
  if (invokes_.empty()) return;
  std::vector<Invoke> due;
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    if (!it->token->alive) {
      it = invokes_.erase(it);
    } else if (time_.time + 1e-6 >= it->at) {
      due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  for (auto& i : due) {
    if (!i.token->alive) continue;
    if (!i.owner->call(i.op, i.arg)) log("no operation \"" + i.op + "\" on " + i.owner->type().name);
  }
}

void Engine::schedule_destroy(Object& o, float delay) { delayed_destroys_.push_back({Ref<Object>(&o), time_.time + delay}); }

void Engine::run_delayed_destroys() {
  for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
    if (!it->target) {
      it = delayed_destroys_.erase(it);
    } else if (time_.time + 1e-6 >= it->at) {
      Object* o = it->target.get();
      it = delayed_destroys_.erase(it);
      o->scene()->destroy(*o);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------- scenes

void Engine::register_scene(std::string name, int build_index, SceneBuilder builder) {
  for (auto& e : scene_entries_)
    if (e.name == name) {
      e.build_index = build_index;
      e.builder = std::move(builder);
      return;
    }
  scene_entries_.push_back({name, build_index, std::move(builder)});
  std::sort(scene_entries_.begin(), scene_entries_.end(),
            [](const SceneEntry& a, const SceneEntry& b) { return a.build_index < b.build_index; });
  scene_order_.clear();
  for (auto& e : scene_entries_) scene_order_.push_back(e.name);
}

bool Engine::has_scene(std::string_view name) const {
  for (auto& e : scene_entries_)
    if (e.name == name) return true;
  return false;
}

std::string Engine::scene_name_at(int build_index) const {
  for (auto& e : scene_entries_)
    if (e.build_index == build_index) return e.name;
  return {};
}

std::unique_ptr<Scene> Engine::build_scene(const std::string& name) {
  for (auto& e : scene_entries_) {
    if (e.name != name) continue;
    auto s = std::make_unique<Scene>(*this, e.name, e.build_index);
    Engine* prev = g_current;
    g_current = this;
    e.builder(*s);
    g_current = prev;
    return s;
  }
  log("scene \"" + name + "\" is not in the build");
  return nullptr;
}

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
  async_loads_.push_back(op);
  return op;
}

Scene& Engine::open_scene(std::string_view name) {
  auto s = build_scene(std::string(name));
  if (!s) s = std::make_unique<Scene>(*this, std::string(name), -1);
  switch_to(std::move(s));
  return *active_;
}

void Engine::switch_to(std::unique_ptr<Scene> next) {
  Engine* prev = g_current;
  g_current = this;
  if (active_) {
    Scene* old = active_.get();
    asset_jobs_.erase(std::remove_if(asset_jobs_.begin(), asset_jobs_.end(),
                                     [&](AssetJob& j) {
                                       if (j.scene != old) return false;
                                       if (j.worker && j.worker->future.valid()) j.worker->future.wait();
                                       return true;
                                     }),
                      asset_jobs_.end());
    active_->destroy_everything();
    active_.reset();
    cleanup_sequences();
  }
  active_ = std::move(next);
  active_->activate();
  g_current = prev ? prev : this;
}

void Engine::process_scene_loads() {
  if (!pending_sync_load_.empty()) {
    std::string name;
    name.swap(pending_sync_load_);
    if (auto s = build_scene(name)) {
      async_loads_.clear();
      switch_to(std::move(s));
      return;
    }
  }
  for (size_t i = 0; i < async_loads_.size(); ++i) {
    auto op = async_loads_[i];
    op->frames_started += 1;
    if (!op->prepared && op->frames_started >= 1) {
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
      async_loads_.clear();
      switch_to(std::move(s));
      return;
    }
    op->progress = 0.9f;
  }
}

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

// ---------------------------------------------------------------- assets

void Engine::register_asset(std::string key, AssetBuilder builder) { assets_[std::move(key)] = std::move(builder); }

AssetHandlePtr Engine::instantiate_async(std::string_view key) {
  auto h = std::make_shared<AssetHandle>();
  h->key = std::string(key);
  auto it = assets_.find(key);
  if (it == assets_.end()) {
    h->status = AssetStatus::Failed;
    log("asset \"" + std::string(key) + "\" is not in the catalogue");
    return h;
  }
  AssetJob job;
  job.handle = h;
  job.builder = &it->second;
  job.frames_left = asset_frames_delay;
  job.scene = active_.get();
  if (it->second.prepare) {
    job.worker = std::make_shared<AssetJob::Worker>();
    if (asset_worker_threads) {
      job.worker->future = std::async(std::launch::async, it->second.prepare);
    } else {
      std::promise<std::shared_ptr<void>> p;
      try {
        p.set_value(it->second.prepare());
      } catch (...) {
        p.set_exception(std::current_exception());
      }
      job.worker->future = p.get_future();
    }
  }
  asset_jobs_.push_back(std::move(job));
  return h;
}

void Engine::process_assets() {
  for (size_t i = 0; i < asset_jobs_.size();) {
    AssetJob& j = asset_jobs_[i];
    if (--j.frames_left > 0) {
      ++i;
      continue;
    }
    std::shared_ptr<void> prepared;
    if (j.worker) {
      if (!deterministic_assets && j.worker->future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        ++i;
        continue;
      }
      try {
        prepared = j.worker->future.get();
      } catch (const std::exception& e) {
        j.handle->status = AssetStatus::Failed;
        log("asset \"" + j.handle->key + "\" failed: " + e.what());
        asset_jobs_.erase(asset_jobs_.begin() + static_cast<long>(i));
        continue;
      }
    }
    AssetHandlePtr h = j.handle;
    const AssetBuilder* builder = j.builder;
    Scene* scene = j.scene;
    asset_jobs_.erase(asset_jobs_.begin() + static_cast<long>(i));
    if (!scene || scene != active_.get()) continue;
    try {
      Scene::Batch batch(*scene);
      Object& o = builder->build(*scene, prepared);
      h->result = Ref<Object>(&o);
      h->status = AssetStatus::Succeeded;
    } catch (const std::exception& e) {
      h->status = AssetStatus::Failed;
      log("asset \"" + h->key + "\" failed: " + e.what());
    }
  }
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
