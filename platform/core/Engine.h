#pragma once
// The engine: the frame loop, and the owner of the parts it runs, each with one job:
// the frame's clock (Time), input, the random generator, the scenes in the build and the
// one being played, addressed pieces (AssetLoader), timed sequences (SequenceRunner),
// operations and destroys after a delay (DelayedCalls), the log, and the display and
// sound state the window reads. Behaviours reach it through their object; it includes
// nothing of the game.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/AssetLoader.h"
#include "platform/core/Audio.h"
#include "platform/core/DelayedCalls.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Render.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneCatalogue.h"
#include "platform/core/Sequence.h"
#include "platform/core/SequenceRunner.h"
#include "platform/core/Time.h"

namespace tl {

class Store;
class Device;
struct ServiceSet;

// Asynchronous scene load: progress holds at 0.9 until activation is allowed.
struct SceneLoad {
  std::string scene;
  float progress = 0;
  bool done = false;
  bool allow_scene_activation = true;
  int frames_started = 0;
  std::unique_ptr<Scene> prepared;
};
using SceneLoadPtr = std::shared_ptr<SceneLoad>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- the parts ----
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  SequenceRunner& sequences() { return sequences_; }
  DelayedCalls& delayed() { return delayed_; }
  AssetLoader& assets() { return assets_; }
  const SceneCatalogue& catalogue() const { return catalogue_; }

  // Services owned by the application; game logic reaches them through these.
  Store* store = nullptr;
  Device* device = nullptr;
  ServiceSet* services = nullptr;  // ads and analytics; absent ones are off

  // Engine-wide display and sound state (the last writer wins; nothing is stored).
  RenderSettings render_settings;
  ScreenState screen;
  QualityState quality;
  AudioListenerState audio_listener;
  AudioSink* audio_sink = nullptr;

  // ---- frame loop ----
  // Runs one frame of `real_dt` seconds. `render` runs between the late step and the
  // end-of-frame waits (the window draws there).
  void frame(float real_dt, const std::function<void()>& render = {});
  uint64_t pass() const { return pass_; }
  // Physics steps one frame may run at most: after a stall the rest is dropped instead of
  // making the next frame longer still.
  int max_physics_steps_per_frame = 1000;

  // ---- scenes ----
  void register_scene(std::string name, int build_index, SceneBuilder builder) {
    catalogue_.add(std::move(name), build_index, std::move(builder));
  }
  bool has_scene(std::string_view name) const { return catalogue_.find(name) != nullptr; }
  std::string scene_name_at(int build_index) const { return catalogue_.name_at(build_index); }
  const std::vector<std::string>& scene_names() const { return catalogue_.names(); }
  // Switches at the end of the current frame.
  void load_scene(std::string_view name);
  void load_scene(int build_index);
  SceneLoadPtr load_scene_async(std::string_view name);
  // Builds and activates a scene immediately (start of a run, tests).
  Scene& open_scene(std::string_view name);
  Scene* active_scene() const { return active_.get(); }
  Scene& persistent_scene() { return *persistent_; }
  // Moves a root object into the scene that survives scene changes.
  void keep_across_loads(Object& o);

  // ---- addressed pieces, for the active scene ----
  void register_asset(std::string key, AssetBuilder builder) { assets_.register_asset(std::move(key), std::move(builder)); }
  AssetHandlePtr instantiate_async(std::string_view key) { return assets_.instantiate(key, active_.get()); }

  // ---- lookups over every live scene ----
  Object* find(std::string_view name_or_path) const;  // active objects only
  Object* find_any(std::string_view name_or_path) const;  // inactive ones too
  Object* find_with_tag(std::string_view tag) const;
  std::vector<Object*> find_all_with_tag(std::string_view tag) const;
  template <class T>
  T* find_first(bool include_inactive = false) const {
    if (active_)
      if (auto* t = active_->find_first<T>(include_inactive)) return t;
    return persistent_->find_first<T>(include_inactive);
  }
  template <class T>
  std::vector<T*> find_all(bool include_inactive = false) const {
    std::vector<T*> out;
    if (active_) out = active_->find_all<T>(include_inactive);
    auto more = persistent_->find_all<T>(include_inactive);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  }
  Component* find_component(const TypeInfo& type) const;

  // ---- what a behaviour asks of its engine (see Behaviour) ----
  SequenceHandle start_sequence(Behaviour& owner, Sequence seq) { return sequences_.start(owner, std::move(seq)); }
  void stop_sequences_of(Behaviour& owner) { sequences_.stop_all_of(owner); }
  void stop_sequence(const SequenceHandle& h) { sequences_.stop(h); }
  void schedule_invoke(Behaviour& owner, std::string op, float delay, Value arg) {
    delayed_.invoke(owner, std::move(op), delay, std::move(arg));
  }
  void cancel_invokes(Behaviour& owner, std::string_view op) { delayed_.cancel(owner, op); }
  bool is_invoking(const Behaviour& owner, std::string_view op) const { return delayed_.is_invoking(owner, op); }
  void schedule_destroy(Object& o, float delay) { delayed_.destroy(o, delay); }

  // ---- log ----
  void log(std::string_view line) { log_.add(line, echo_log); }
  const std::vector<std::string>& log_lines() const { return log_.lines(); }
  bool echo_log = true;  // also to standard error as it comes

 private:
  void process_scene_loads();
  std::unique_ptr<Scene> build_scene(const std::string& name);
  void switch_to(std::unique_ptr<Scene> next);

  Time time_;
  Input input_;
  Random random_;
  Log log_;
  uint64_t pass_ = 1;
  double fixed_accumulator_ = 0;
  SequenceRunner sequences_{time_, pass_};
  DelayedCalls delayed_{time_, [this](std::string_view line) { log(line); }};
  AssetLoader assets_{[this](std::string_view line) { log(line); }};

  SceneCatalogue catalogue_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pending_sync_load_;
  std::vector<SceneLoadPtr> async_loads_;
};

// The engine a behaviour runs under, for code with no object at hand (platform glue only).
Engine* current_engine();

}  // namespace tl
