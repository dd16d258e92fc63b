#pragma once
// The application object: time, input, the frame loop, scenes and their loading,
// timed sequences, delayed operations, the random generator and the log.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Audio.h"
#include "platform/core/Input.h"
#include "platform/core/Render.h"
#include "platform/core/Scene.h"
#include "platform/core/Sequence.h"

namespace tl {

class Store;
class Device;
class AdNetwork;
class AnalyticsService;

struct Time {
  float time_scale = 1.0f;
  float delta_time = 0;           // scaled; the physics step length inside physics steps
  float unscaled_delta_time = 0;
  float fixed_delta_time = 0.02f;  // physics step length in scaled time
  float maximum_delta_time = 1.0f / 3.0f;
  double time = 0;                 // scaled seconds since start
  double unscaled_time = 0;
  double fixed_time = 0;
  int64_t frame_count = 0;
  bool in_physics_step = false;
  int target_frame_rate = -1;
  float smooth_delta_time = 0;
};

// Integer ranges exclude the upper bound; float ranges include it.
class Random {
 public:
  explicit Random(uint32_t seed = 12345) : gen_(seed) {}
  void seed(uint32_t s) { gen_.seed(s); }
  int range(int lo, int hi);
  float range(float lo, float hi);
  float value() { return range(0.0f, 1.0f); }
  Quat rotation();
  Vec3 inside_unit_sphere();
  Vec2 inside_unit_circle();

 private:
  std::mt19937 gen_;
};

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

// Asynchronous instantiation of an addressed piece.
enum class AssetStatus { None = 0, Succeeded = 1, Failed = 2 };
struct AssetHandle {
  std::string key;
  AssetStatus status = AssetStatus::None;
  Ref<Object> result;
  bool is_valid = true;
};
using AssetHandlePtr = std::shared_ptr<AssetHandle>;

struct AssetBuilder {
  // Heavy, world-free work; may run on a worker thread.
  std::function<std::shared_ptr<void>()> prepare;
  // Builds the piece into the scene on the main thread from what prepare produced.
  std::function<Object&(Scene&, std::shared_ptr<void>)> build;
};

using SceneBuilder = std::function<void(Scene&)>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }

  // Services owned by the application; game logic reaches them through these.
  Store* store = nullptr;
  Device* device = nullptr;
  // Opaque to the core; the services layer fills them.
  void* services = nullptr;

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

  // ---- scenes ----
  void register_scene(std::string name, int build_index, SceneBuilder builder);
  bool has_scene(std::string_view name) const;
  std::string scene_name_at(int build_index) const;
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
  const std::vector<std::string>& scene_names() const { return scene_order_; }

  // ---- addressed pieces ----
  void register_asset(std::string key, AssetBuilder builder);
  AssetHandlePtr instantiate_async(std::string_view key);
  int asset_frames_delay = 2;  // frames a piece takes to arrive
  bool asset_worker_threads = true;
  // A piece arrives on exactly its frame, waiting for its worker if need be: headless runs
  // and tests stay reproducible. The window turns it off so a slow piece never stalls a frame.
  bool deterministic_assets = true;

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

  // ---- sequences and delayed operations (used by Behaviour) ----
  SequenceHandle start_sequence(Behaviour& owner, Sequence seq);
  SequenceHandle adopt_sequence(Behaviour& owner, std::shared_ptr<SequenceState> st);
  void stop_sequences_of(Behaviour& owner);
  void stop_sequence(const SequenceHandle& h);
  void schedule_invoke(Behaviour& owner, std::string op, float delay, Value arg);
  void cancel_invokes(Behaviour& owner, std::string_view op);
  bool is_invoking(const Behaviour& owner, std::string_view op) const;
  void schedule_destroy(Object& o, float delay);
  void note_wait(SequenceState& s, WaitKind kind, double amount, std::function<bool()> pred);

  // ---- log ----
  void log(std::string_view line);
  const std::vector<std::string>& log_lines() const { return log_; }
  bool echo_log = true;
  size_t log_capacity = 20000;

  // Physics step length handling: how many physics steps one frame may run at most.
  int max_physics_steps_per_frame = 10;

 private:
  void resume_sequences(WaitKind phase);
  void run_invokes();
  void run_delayed_destroys();
  void process_scene_loads();
  void process_assets();
  void cleanup_sequences();
  std::unique_ptr<Scene> build_scene(const std::string& name);
  void switch_to(std::unique_ptr<Scene> next);

  Time time_;
  Input input_;
  Random random_;
  uint64_t pass_ = 1;
  double fixed_accumulator_ = 0;

  struct SceneEntry {
    std::string name;
    int build_index;
    SceneBuilder builder;
  };
  std::vector<SceneEntry> scene_entries_;
  std::vector<std::string> scene_order_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pending_sync_load_;
  std::vector<SceneLoadPtr> async_loads_;

  struct AssetJob {
    AssetHandlePtr handle;
    const AssetBuilder* builder;
    int frames_left;
    std::shared_ptr<void> prepared;
    std::shared_ptr<std::function<std::shared_ptr<void>()>> work;
    struct Worker;
    std::shared_ptr<Worker> worker;
    Scene* scene;
  };
  std::map<std::string, AssetBuilder, std::less<>> assets_;
  std::vector<AssetJob> asset_jobs_;

  std::vector<std::shared_ptr<SequenceState>> sequences_;
  uint64_t next_sequence_id_ = 1;

  struct Invoke {
    Behaviour* owner;
    LifeTokenPtr token;
    std::string op;
    double at;
    Value arg;
    uint64_t order;
  };
  std::vector<Invoke> invokes_;
  uint64_t invoke_order_ = 0;

  struct DelayedDestroy {
    Ref<Object> target;
    double at;
  };
  std::vector<DelayedDestroy> delayed_destroys_;

  std::vector<std::string> log_;
};

// The engine a behaviour runs under, for code with no object at hand (platform glue only).
Engine* current_engine();

}  // namespace tl
