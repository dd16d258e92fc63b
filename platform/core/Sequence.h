#pragma once
// Timed sequences: C++20 coroutines owned by a behaviour. They are resumed at fixed
// points of the frame and die with their behaviour's object or its deactivation.
//
//   Sequence LoadScene() {
//     co_await next_frame();
//     while (!done) { ...; co_await next_frame(); }
//   }
//   start_sequence(LoadScene());
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/Ref.h"

namespace tl {

class Behaviour;

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds, Until, EndOfFrame, PhysicsStep, Child };

struct SequenceState {
  WaitKind wait = WaitKind::None;
  double until = 0;             // for the two time waits
  uint64_t set_at_pass = 0;     // a wait never ends in the pass that set it
  std::function<bool()> pred;   // for Until
  std::shared_ptr<SequenceState> child;
  bool done = false;
  bool cancelled = false;
  bool running = false;
  std::coroutine_handle<> handle;
  Behaviour* owner = nullptr;
  LifeTokenPtr owner_token;
  uint64_t id = 0;

  ~SequenceState() {
    if (handle) handle.destroy();
  }
};

using SequenceHandle = std::weak_ptr<SequenceState>;

class Sequence {
 public:
  struct promise_type {
    // The promise owns its state until the scheduler takes the frame over; from then on
    // the state owns the frame and the promise only points at it.
    std::shared_ptr<SequenceState> owned = std::make_shared<SequenceState>();
    SequenceState* state = owned.get();
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state->done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };

  Sequence() = default;
  explicit Sequence(std::coroutine_handle<promise_type> h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }

  // Hands the coroutine frame to its state, which the scheduler then owns.
  std::shared_ptr<SequenceState> release() {
    if (!h_) return nullptr;
    auto st = std::move(h_.promise().owned);
    st->handle = h_;
    h_ = {};
    return st;
  }

  // `co_await other_sequence()` runs the other one and resumes when it has finished.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<promise_type> parent);
  void await_resume() const noexcept {}

 private:
  std::coroutine_handle<promise_type> h_;
};

struct WaitAwaiter {
  WaitKind kind;
  double amount = 0;
  std::function<bool()> pred;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
  void await_resume() const noexcept {}
};

// Resumes on the next frame, after the per-frame steps.
inline WaitAwaiter next_frame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes once this many seconds of scaled game time have passed.
inline WaitAwaiter wait_seconds(double s) { return {WaitKind::ScaledSeconds, s, {}}; }
// Resumes once this many seconds of real time have passed, whatever the time scale.
inline WaitAwaiter wait_real_seconds(double s) { return {WaitKind::RealSeconds, s, {}}; }
// Checked once per frame after the per-frame steps.
inline WaitAwaiter wait_until(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
inline WaitAwaiter end_of_frame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline WaitAwaiter next_physics_step() { return {WaitKind::PhysicsStep, 0, {}}; }

}  // namespace tl
