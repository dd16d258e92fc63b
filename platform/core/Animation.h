#pragma once
// Clip animation of named child transforms, with cross-fades, queues and events that call
// a named operation; and a small state-machine animator driven by triggers and parameters.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace tl {

struct PositionKey {
  float time;
  Vec3 value;
};
struct RotationKey {
  float time;
  Quat value;
};

// Keys for one transform, addressed by a slash path below the animated object ("" = itself).
struct AnimationCurve {
  std::string path;
  std::vector<PositionKey> position;
  std::vector<RotationKey> rotation;
};

struct AnimationEvent {
  float time;
  std::string op;  // a named operation of a behaviour on the animated object
  Value arg;
};

enum class WrapMode { Once, Loop, ClampForever, PingPong };

struct AnimationClip {
  std::string name;
  float length = 1;
  WrapMode wrap = WrapMode::Once;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;
};
using AnimationClipPtr = std::shared_ptr<AnimationClip>;

struct AnimationState {
  AnimationClipPtr clip;
  std::string name;
  float time = 0;
  float speed = 1;
  float weight = 0;
  float target_weight = 0;
  float fade_speed = 0;  // weight per second toward target_weight
  bool enabled = false;
  float length() const { return clip ? clip->length : 0; }
  float normalized_time() const { return length() > 0 ? time / length() : 0; }
  void set_normalized_time(float t) { time = t * length(); }
};

enum class PlayMode { StopSameLayer, StopAll };
enum class QueueMode { CompleteOthers, PlayNow };

class Animation : public Behaviour {
  TL_COMPONENT(Animation, Behaviour)
 public:
  Animation();
  AnimationClipPtr clip;  // the default clip
  bool play_automatically = true;
  bool animate_when_off_screen = false;

  void add_clip(AnimationClipPtr c);
  bool has_clip(const std::string& name) const { return states_.count(name) > 0; }
  AnimationState* state(const std::string& name);
  AnimationState* operator[](const std::string& name) { return state(name); }

  bool play(PlayMode mode = PlayMode::StopSameLayer);
  bool play(const std::string& name, PlayMode mode = PlayMode::StopSameLayer);
  void cross_fade(const std::string& name, float fade_length = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
  void play_queued(const std::string& name, QueueMode mode = QueueMode::CompleteOthers);
  void cross_fade_queued(const std::string& name, float fade_length = 0.3f, QueueMode mode = QueueMode::CompleteOthers);
  void stop();
  void stop(const std::string& name);
  bool is_playing() const;
  bool is_playing(const std::string& name) const;
  // The clip most recently started by play or cross_fade.
  const std::string& current() const { return current_; }

  void on_created() override;
  void on_first_frame() override;
  // Advanced by the frame loop after the per-frame steps (see AnimationSystem).
  void advance(float dt);

 private:
  void apply_pose();
  void fire_events(AnimationState& s, float from, float to);
  std::map<std::string, AnimationState> states_;
  std::vector<std::pair<std::string, float>> queue_;  // name, fade (negative: play)
  std::string current_;
  bool registered_ = false;
};

// Runs every Animation of the scene once per frame, after the per-frame steps.
class AnimationSystem : public SceneSystem {
 public:
  explicit AnimationSystem(Scene& s) : scene_(s) {}
  void add(Animation* a) { list_.push_back({a, a->life_token()}); }
  void after_frame(float dt) override;

 private:
  Scene& scene_;
  std::vector<std::pair<Animation*, LifeTokenPtr>> list_;
};

// ---- state-machine animator ----
struct AnimatorTransition {
  std::string from;  // "" = any state
  std::string to;
  std::string trigger;          // fires on this trigger, if set
  std::string bool_param;       // and/or while this bool is true
  bool bool_value = true;
  std::string float_param;      // and/or when this float passes the threshold
  float threshold = 0;
  bool greater = true;
  bool has_exit_time = false;   // only once the source state's clip has run once
};

struct AnimatorController {
  std::string name;
  std::string default_state;
  std::map<std::string, AnimationClipPtr> states;  // state -> clip (may be empty)
  std::vector<AnimatorTransition> transitions;
};
using AnimatorControllerPtr = std::shared_ptr<AnimatorController>;

// Controllers by resource path ("Animation/RewardOnAnimator").
class AnimatorResources {
 public:
  static void add(const std::string& path, AnimatorControllerPtr c);
  static AnimatorControllerPtr load(const std::string& path);
};

class Animator : public Behaviour {
  TL_COMPONENT(Animator, Behaviour)
 public:
  Animator();
  AnimatorControllerPtr controller;
  float speed = 1;

  void set_trigger(const std::string& name) { triggers_[name] = true; }
  void reset_trigger(const std::string& name) { triggers_.erase(name); }
  void set_bool(const std::string& name, bool v) { bools_[name] = v; }
  bool get_bool(const std::string& name) const;
  void set_float(const std::string& name, float v) { floats_[name] = v; }
  float get_float(const std::string& name) const;
  void set_integer(const std::string& name, int v) { floats_[name] = static_cast<float>(v); }
  void play(const std::string& state, float normalized_time = 0);
  void set_controller(AnimatorControllerPtr c);
  const std::string& current_state() const { return state_; }
  float state_normalized_time() const;

  void on_first_frame() override;
  void on_frame() override;

 private:
  std::map<std::string, bool> triggers_, bools_;
  std::map<std::string, float> floats_;
  std::string state_;
  float state_time_ = 0;
};

}  // namespace tl
