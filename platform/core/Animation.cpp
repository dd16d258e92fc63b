/*
 * Poses transforms from keyframe clips in two ways. Animation keeps one state per clip name; play,
 * cross_fade and stop set times and weights, and advance(), called by AnimationSystem after the
 * frame steps, moves them on, fires clip events and writes the pose. Animator does its work in
 * on_frame instead: it takes at most one transition, then fires events and poses from the current
 * state's clip. Both use the same key sampling helpers.
 */
#include "platform/core/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace tl {

TL_DESCRIBE(Animation) {}
TL_DESCRIBE(Animator) { t.field("speed", &Animator::speed); }

Animation::Animation() {}

void Animation::add_clip(AnimationClipPtr c) {
  if (!c) return;
  AnimationState s;
  s.clip = c;
  s.name = c->name;
  // Adding a clip under a name already present replaces its state, so time, weight and enabled
  // start afresh.
  states_[c->name] = s;
  if (!clip) clip = c;
}

AnimationState* Animation::state(const std::string& name) {
  auto it = states_.find(name);
  return it == states_.end() ? nullptr : &it->second;
}

void Animation::on_created() {
  if (clip && !has_clip(clip->name)) add_clip(clip);
  // registered_ keeps this object from entering the system's list twice, which would advance it
  // twice per frame.
  if (!registered_) {
    scene().system<AnimationSystem>().add(this);
    registered_ = true;
  }
  if (play_automatically && clip) play(clip->name);
}

void Animation::on_first_frame() {
  // Added to a scene that is already running, on_created ran inside add<Animation>(),
  // before the builder could set the clip: start it now, unless something played already.
  if (play_automatically && clip && current_.empty()) {
    if (!has_clip(clip->name)) add_clip(clip);
    play(clip->name);
  }
}

bool Animation::play(PlayMode mode) { return clip ? play(clip->name, mode) : false; }

// A hard cut: the other states drop to weight 0 at once, and the pose at time 0 is applied
// immediately instead of waiting for the next advance.
bool Animation::play(const std::string& name, PlayMode) {
  auto* s = state(name);
  if (!s) return false;
  for (auto& [n, st] : states_) {
    if (&st == s) continue;
    st.enabled = false;
    st.weight = st.target_weight = 0;
  }
  s->enabled = true;
  s->time = 0;
  s->weight = s->target_weight = 1;
  s->fade_speed = 0;
  current_ = name;
  queue_.clear();
  apply_pose();
  return true;
}

void Animation::cross_fade(const std::string& name, float fade_length, PlayMode) {
  auto* s = state(name);
  if (!s) return;
  // Weight per second: a fade of 0.25 gives 4, so a full change from 0 to 1 takes a quarter of a
  // second. A zero length uses a huge rate, finishing the others' fade on the next advance that
  // has a positive dt.
  float speed = fade_length > 0 ? 1.0f / fade_length : 1e9f;
  // The other states stay enabled while they fade; advance() switches each off when its weight
  // reaches 0.
  for (auto& [n, st] : states_) {
    if (&st == s) continue;
    st.target_weight = 0;
    st.fade_speed = speed;
  }
  // A clip still partly visible keeps its time, so fading back to it does not make it jump to the
  // start.
  if (!s->enabled || s->weight <= 0) s->time = 0;
  // A clip that has run to its end starts again.
  if (s->clip && s->clip->wrap == WrapMode::Once && s->time >= s->length()) s->time = 0;
  s->enabled = true;
  s->target_weight = 1;
  s->fade_speed = speed;
  if (fade_length <= 0) s->weight = 1;
  current_ = name;
}

void Animation::play_queued(const std::string& name, QueueMode mode) {
  if (mode == QueueMode::PlayNow || !is_playing()) {
    play(name);
    return;
  }
  // The fade of -1 marks an entry to be started by play; cross_fade_queued stores its real fade
  // length.
  queue_.push_back({name, -1});
}

void Animation::cross_fade_queued(const std::string& name, float fade, QueueMode mode) {
  if (mode == QueueMode::PlayNow || !is_playing()) {
    cross_fade(name, fade);
    return;
  }
  queue_.push_back({name, fade});
}

void Animation::stop() {
  for (auto& [n, st] : states_) {
    st.enabled = false;
    st.time = 0;
    st.weight = st.target_weight = 0;
  }
  queue_.clear();
}

void Animation::stop(const std::string& name) {
  if (auto* s = state(name)) {
    s->enabled = false;
    s->time = 0;
    s->weight = s->target_weight = 0;
  }
}

bool Animation::is_playing() const {
  for (auto& [n, st] : states_)
    if (st.enabled) return true;
  return false;
}

bool Animation::is_playing(const std::string& name) const {
  auto it = states_.find(name);
  return it != states_.end() && it->second.enabled;
}

void Animation::fire_events(AnimationState& s, float from, float to) {
  if (!s.clip) return;
  for (auto& ev : s.clip->events) {
    // The window is half open, so an event on the border of two successive windows fires once, in
    // the later one.
    if (ev.time >= from && ev.time < to) {
      Ref<Animation> self(this);
      object().send_message(ev.op, ev.arg);
      if (!self) return;
    }
  }
}

void Animation::advance(float dt) {
  if (!is_active_and_enabled()) return;
  for (auto& [n, st] : states_) {
    if (!st.enabled) continue;
    float len = st.length();
    float before = st.time;
    st.time += dt * st.speed;
    if (st.fade_speed > 0) {
      st.weight = move_towardsf(st.weight, st.target_weight, st.fade_speed * dt);
      if (st.weight <= 0 && st.target_weight <= 0) st.enabled = false;
    }
    if (len <= 0) continue;
    WrapMode wrap = st.clip ? st.clip->wrap : WrapMode::Once;
    if (wrap == WrapMode::Loop) {
      // One pass per loop: events between the old and new time, across the wrap.
      float b = std::fmod(before, len);
      float a = b + (st.time - before);
      fire_events(st, b, std::min(a, len));
      if (a >= len) fire_events(st, 0, a - len);
    } else {
      // The small margin lets an event placed exactly at the end of a 1-second clip fall inside
      // the half-open window once time has passed the end.
      fire_events(st, before, std::min(st.time, len + 1e-6f));
      if (wrap == WrapMode::Once && st.time >= len) {
        // The state keeps its time at the end so normalised time reads 1 or more.
        st.enabled = false;
        st.weight = 0;
      }
    }
  }
  // The queue waits until no state is enabled, so a looping clip holds it back until it is stopped
  // or faded out.
  if (!queue_.empty() && !is_playing()) {
    // Taken by value, since the erase destroys the queue entry.
    auto [name, fade] = queue_.front();
    queue_.erase(queue_.begin());
    if (fade < 0) play(name);
    else cross_fade(name, fade);
  }
  apply_pose();
}

namespace {
Vec3 sample_pos(const std::vector<PositionKey>& k, float t) {
  if (k.size() == 1 || t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].time) {
      float span = k[i].time - k[i - 1].time;
      float u = span > 0 ? (t - k[i - 1].time) / span : 1;
      return lerp(k[i - 1].value, k[i].value, u);
    }
  return k.back().value;
}
Quat sample_rot(const std::vector<RotationKey>& k, float t) {
  if (k.size() == 1 || t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].time) {
      float span = k[i].time - k[i - 1].time;
      float u = span > 0 ? (t - k[i - 1].time) / span : 1;
      return Quat::slerp(k[i - 1].value, k[i].value, u);
    }
  return k.back().value;
}
}  // namespace

void Animation::apply_pose() {
  // The heaviest enabled state poses the transforms; a cross-fade blends toward it.
  AnimationState* top = nullptr;
  for (auto& [n, st] : states_)
    if (st.enabled && (!top || st.weight > top->weight)) top = &st;
  if (!top || !top->clip) return;
  float len = top->length();
  float t = top->time;
  if (top->clip->wrap == WrapMode::Loop && len > 0) t = std::fmod(t, len);
  // The blend starts from the transform's present value, not from the other clip: weight 0.25
  // covers a quarter of the remaining way in this call, and weight 1 sets the sampled pose
  // exactly.
  float blend = std::clamp(top->weight, 0.0f, 1.0f);
  for (auto& c : top->clip->curves) {
    Object* target = c.path.empty() ? &object() : object().find_child(c.path);
    if (!target) continue;
    if (!c.position.empty()) target->local_position = lerp(target->local_position, sample_pos(c.position, t), blend);
    if (!c.rotation.empty())
      target->local_rotation = Quat::slerp(target->local_rotation, sample_rot(c.rotation, t), blend);
  }
}

void AnimationSystem::after_frame(float dt) {
  std::erase_if(list_, [](auto& p) { return !p.second->alive; });
  // Events fired by advance() can add or destroy animations. Iterating over a copy keeps the loop
  // valid, and the token is tested again just before each use; additions wait for the next frame.
  auto copy = list_;
  for (auto& [a, tok] : copy)
    if (tok->alive) a->advance(dt);
}

// ---------------------------------------------------------------- animator

namespace {
std::map<std::string, AnimatorControllerPtr>& controllers() {
  // A function-local static is built on first use, so controllers can be registered even during
  // static initialisation.
  static std::map<std::string, AnimatorControllerPtr> m;
  return m;
}
}  // namespace

void AnimatorResources::add(const std::string& path, AnimatorControllerPtr c) { controllers()[path] = std::move(c); }
AnimatorControllerPtr AnimatorResources::load(const std::string& path) {
  auto it = controllers().find(path);
  return it == controllers().end() ? nullptr : it->second;
}

Animator::Animator() {}

bool Animator::get_bool(const std::string& n) const {
  auto it = bools_.find(n);
  return it != bools_.end() && it->second;
}
float Animator::get_float(const std::string& n) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? 0 : it->second;
}

// Triggers, bools and floats survive the change, so values set earlier can drive the new
// controller's transitions.
void Animator::set_controller(AnimatorControllerPtr c) {
  controller = std::move(c);
  state_ = controller ? controller->default_state : std::string();
  state_time_ = 0;
}

void Animator::play(const std::string& s, float nt) {
  state_ = s;
  float len = 1;
  if (controller)
    if (auto it = controller->states.find(s); it != controller->states.end() && it->second) len = it->second->length;
  // Normalised time becomes seconds: 0.5 of a 2-second clip is 1. A state without a clip counts as
  // one second long.
  state_time_ = nt * len;
}

float Animator::state_normalized_time() const {
  if (!controller) return 0;
  auto it = controller->states.find(state_);
  float len = (it != controller->states.end() && it->second) ? it->second->length : 1;
  return len > 0 ? state_time_ / len : 0;
}

void Animator::on_first_frame() {
  // A state chosen by play() before the first frame is kept.
  if (controller && state_.empty()) state_ = controller->default_state;
}

void Animator::on_frame() {
  if (!controller) return;
  const std::string state_before = state_;
  float time_before = state_time_;
  state_time_ += engine().time().delta_time * speed;
  // List order is priority: the first transition whose conditions all hold is taken, and the break
  // limits it to one per frame.
  for (auto& tr : controller->transitions) {
    if (!tr.from.empty() && tr.from != state_) continue;
    // Without this, an any-state transition whose condition stays true would restart its own
    // target every frame.
    if (tr.to == state_ && tr.from.empty()) continue;
    bool ok = true;
    if (!tr.trigger.empty()) ok = ok && triggers_.count(tr.trigger);
    if (!tr.bool_param.empty()) ok = ok && get_bool(tr.bool_param) == tr.bool_value;
    if (!tr.float_param.empty()) {
      float v = get_float(tr.float_param);
      ok = ok && (tr.greater ? v > tr.threshold : v < tr.threshold);
    }
    if (tr.has_exit_time) ok = ok && state_normalized_time() >= 1;
    // A transition with no condition at all is never taken.
    if (tr.trigger.empty() && tr.bool_param.empty() && tr.float_param.empty() && !tr.has_exit_time) ok = false;
    if (!ok) continue;
    // A trigger is used up only by the transition taken; otherwise it stays set for later frames.
    if (!tr.trigger.empty()) triggers_.erase(tr.trigger);
    state_ = tr.to;
    state_time_ = 0;
    break;
  }
  // Pose from the state's clip, if it has one.
  auto it = controller->states.find(state_);
  if (it == controller->states.end() || !it->second) return;
  const AnimationClip& c = *it->second;
  // Clip events of the state, as the legacy animation fires them.
  if (state_ != state_before) time_before = 0;
  if (c.wrap != WrapMode::Loop || c.length <= 0) {
    const float to = c.wrap == WrapMode::Once ? std::min(state_time_, c.length + 1e-6f) : state_time_;
    // An operation may swap the controller or destroy this component. keep holds the clip behind c
    // alive, and self is tested first because controller is a member.
    AnimatorControllerPtr keep = controller;
    Ref<Animator> self(this);
    for (auto& ev : c.events) {
      if (ev.time >= time_before && ev.time < to) {
        object().send_message(ev.op, ev.arg);
        if (!self || controller != keep) return;
      }
    }
  }
  float t = state_time_;
  if (c.wrap == WrapMode::Loop && c.length > 0) t = std::fmod(t, c.length);
  for (auto& cur : c.curves) {
    Object* target = cur.path.empty() ? &object() : object().find_child(cur.path);
    if (!target) continue;
    if (!cur.position.empty()) target->local_position = sample_pos(cur.position, t);
    if (!cur.rotation.empty()) target->local_rotation = sample_rot(cur.rotation, t);
  }
}

}  // namespace tl
