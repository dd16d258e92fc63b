#pragma once
// The timed sequences of every behaviour: started on their owner, resumed at one point of
// the frame for each kind of wait, and dropped once their owner is gone or inactive.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Sequence.h"
#include "platform/core/Time.h"

namespace tl {

class SequenceRunner {
 public:
  // `pass` counts the frame's steps (physics steps and the frame itself), so a wait for
  // the next physics step set during one resumes at the one after.
  SequenceRunner(const Time& time, const uint64_t& pass) : time_(time), pass_(pass) {}

  SequenceHandle start(Behaviour& owner, Sequence seq) { return adopt(owner, seq.release()); }
  SequenceHandle adopt(Behaviour& owner, std::shared_ptr<SequenceState> st);
  void stop_all_of(Behaviour& owner);
  void stop(const SequenceHandle& h);
  // Records what a suspended sequence waits for.
  void note_wait(SequenceState& s, WaitKind kind, double amount, std::function<bool()> pred);
  // Resumes, in start order, every sequence whose wait is over at this point of the frame.
  void resume(WaitKind phase);
  // Forgets the finished and the orphaned ones.
  void cleanup();
  void clear() { sequences_.clear(); }

 private:
  const Time& time_;
  const uint64_t& pass_;
  std::vector<std::shared_ptr<SequenceState>> sequences_;
  uint64_t next_id_ = 1;
};

}  // namespace tl
