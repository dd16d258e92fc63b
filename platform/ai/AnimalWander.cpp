/*
 * Alternates between resting and travelling. While idle, on_frame counts idle_left_ down and
 * start_leg picks a destination; while moving, it watches for arrival or a timeout and calls rest,
 * which draws the next pause. Gait changes go through set_gait, which keeps the animation in step
 * with the movement.
 */
#include "platform/ai/AnimalWander.h"

#include <cmath>

namespace tl {

TL_DESCRIBE(AnimalWander) {
  t.field("wander_radius", &AnimalWander::wander_radius)
      .field("walk_speed", &AnimalWander::walk_speed)
      .field("run_speed", &AnimalWander::run_speed)
      .field("run_chance", &AnimalWander::run_chance)
      .field("idle_min", &AnimalWander::idle_min)
      .field("idle_max", &AnimalWander::idle_max)
      .field("arrive_distance", &AnimalWander::arrive_distance)
      .field("home", &AnimalWander::home);
}

void AnimalWander::on_first_frame() {
  agent_ = get<NavMeshAgent>();
  animation_ = get_in_children<Animation>();
  if (!animation_) animator_ = get_in_children<Animator>();
  if (!home_set) {
    home = object().position();
    home_set = true;
  }
  // Herds placed together should not all set off on the same frame.
  idle_left_ = engine().random().range(0.0f, idle_max);
  set_gait(WanderGait::Idle);
}

void AnimalWander::on_frame() {
  NavMeshAgent* agent = agent_.get();
  const float dt = engine().time().delta_time;
  // A leg cut short here leaves idle_left_ at or below zero, so a new leg is tried on the first
  // frame the agent is active again.
  if (!agent || !agent->is_active_and_enabled()) {
    set_gait(WanderGait::Idle);
    return;
  }
  if (gait_ == WanderGait::Idle) {
    idle_left_ -= dt;
    if (idle_left_ <= 0 && !start_leg()) idle_left_ = 0.5f;  // no reachable point yet: try again soon
    return;
  }
  leg_time_ += dt;
  const bool arrived = !agent->has_path() || agent->remaining_distance() <= arrive_distance;
  // During the first 0.2 seconds a missing path or a short distance does not count as arrival, so
  // a leg cannot end the moment it starts.
  if ((arrived && leg_time_ > 0.2f) || leg_time_ > give_up_after) rest();
}

bool AnimalWander::start_leg() {
  NavMeshAgent& agent = *agent_;
  Random& rnd = engine().random();
  // The circle's y becomes world z: with radius 25, (0.6, -0.4) gives home + (15, 0, -10).
  const Vec2 c = rnd.inside_unit_circle() * wander_radius;
  Vec3 target;
  if (!sample_navmesh_position(scene(), home + Vec3{c.x, 0, c.y}, 4.0f, target)) return false;
  const bool run = rnd.value() < run_chance;
  agent.speed = run ? run_speed : walk_speed;
  agent.stopping_distance = 0;
  agent.resume();
  // The gait changes only after the destination is accepted, so a refusal leaves the animal idle
  // for the retry.
  if (!agent.set_destination(target)) return false;
  leg_time_ = 0;
  ++legs_;
  set_gait(run ? WanderGait::Run : WanderGait::Walk);
  return true;
}

void AnimalWander::rest() {
  if (NavMeshAgent* agent = agent_.get()) agent->reset_path();
  idle_left_ = engine().random().range(idle_min, idle_max);
  set_gait(WanderGait::Idle);
}

void AnimalWander::set_gait(WanderGait g) {
  // gait_ starts as Idle, so gait_shown_ is what lets the first Idle call through to start the
  // clip.
  if (g == gait_ && gait_shown_) return;
  gait_ = g;
  gait_shown_ = true;
  if (Animation* anim = animation_.get()) {
    const std::string& clip = g == WanderGait::Run ? run_clip : (g == WanderGait::Walk ? walk_clip : idle_clip);
    if (anim->has_clip(clip)) anim->cross_fade(clip, fade);
  } else if (Animator* a = animator_.get()) {
    a->set_float("speed", g == WanderGait::Run ? 1.0f : (g == WanderGait::Walk ? 0.4f : 0.0f));
  }
}

}  // namespace tl
