/*
 * Runs coroutines in steps. adopt takes over a released frame and runs it at once up to its first
 * co_await; the awaiters record the wait through note_wait, and a later resume continues each
 * sequence whose wait fits the phase. Stopping only sets a flag: resume skips flagged entries and
 * cleanup erases them, and the frame is destroyed with the last shared pointer to its state.
 */
#include "platform/core/SequenceRunner.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/core/Engine.h"

namespace tl {

void Sequence::promise_type::unhandled_exception() {
  // The exception ends here: a parent awaiting this sequence sees it as done and goes on.
  state->done = true;
  try {
    throw;
  } catch (const std::exception& e) {
    if (Engine* e2 = current_engine()) e2->log(std::string("sequence failed: ") + e.what());
  } catch (...) {
    if (Engine* e2 = current_engine()) e2->log("sequence failed");
  }
}

SequenceHandle SequenceRunner::adopt(Behaviour& owner, std::shared_ptr<SequenceState> st) {
  if (!st) return {};
  // Set before the first resume, since the awaiters reach the engine through the owner and record
  // no wait without one.
  st->owner = &owner;
  st->owner_token = owner.life_token();
  st->id = next_id_++;
  // A sequence on an inactive object does not start: it would die at its first wait anyway.
  if (!owner.object().active_in_hierarchy()) {
    st->cancelled = true;
    return {};
  }
  sequences_.push_back(st);
  // While set, a nested resume does not re-enter the body and cleanup keeps the entry.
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
    // Awaiting an empty sequence costs one frame.
    e->sequences().note_wait(*pst, WaitKind::NextFrame, 0, {});
    return;
  }
  e->sequences().note_wait(*pst, WaitKind::Child, 0, {});
  // Linked before adopt, which runs the child at once, so stopping the parent from inside the
  // child reaches both.
  pst->child = child;
  e->sequences().adopt(*pst->owner, child);
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
  SequenceState* st = h.promise().state;
  if (!st->owner) return;
  st->owner->engine().sequences().note_wait(*st, kind, amount, pred);
}

void SequenceRunner::note_wait(SequenceState& s, WaitKind kind, double amount, std::function<bool()> pred) {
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
      // Physics waits count passes, the other kinds frames; resume has to compare with the same
      // counter.
      s.set_at_pass = pass_;
      break;
    default:
      s.set_at_pass = static_cast<uint64_t>(time_.frame_count);
      break;
  }
}

void SequenceRunner::resume(WaitKind phase) {
  // The count is fixed here: sequences started by a resumed body are appended and have already run
  // to their first wait.
  const size_t n = sequences_.size();
  const uint64_t frame = static_cast<uint64_t>(time_.frame_count);
  for (size_t i = 0; i < n; ++i) {
    auto st = sequences_[i];
    if (st->done || st->cancelled || st->running) continue;
    // The token is tested before the owner pointer is used, as the owner may be gone. Inactivity
    // cancels for good; reactivating the object does not revive the sequence.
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
        // The small tolerance absorbs rounding in the summed frame times.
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
    // Cleared before the resume, because the body records its next wait during it.
    st->wait = WaitKind::None;
    st->child.reset();
    st->pred = nullptr;
    st->running = true;
    st->handle.resume();
    st->running = false;
  }
}

void SequenceRunner::cleanup() {
  for (auto& st : sequences_) {
    if (!st->done && !st->cancelled && (!st->owner_token || !st->owner_token->alive)) st->cancelled = true;
  }
  sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                  [](const std::shared_ptr<SequenceState>& s) {
                                    return (s->done || s->cancelled) && !s->running;
                                  }),
                   sequences_.end());
}

void SequenceRunner::stop_all_of(Behaviour& owner) {
  for (auto& st : sequences_)
    if (st->owner == &owner) st->cancelled = true;
}

void SequenceRunner::stop(const SequenceHandle& h) {
  // Follows the chain of awaited children; stopping only a child lets its parent go on.
  for (auto st = h.lock(); st; st = st->child) st->cancelled = true;
}

namespace detail {
void start_sequence_on(Component* c, Sequence&& s) {
  if (auto* b = dynamic_cast<Behaviour*>(c)) b->start_sequence(std::move(s));
}
}  // namespace detail

}  // namespace tl
