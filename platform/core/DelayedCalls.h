#pragma once
// Operations invoked by name after a delay ("text_off" after 2.5 s) and objects destroyed
// after a delay, both on scaled time and both owned by what they act on: a call whose
// behaviour is gone, or a destroy whose object is already gone, is dropped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace tl {

class DelayedCalls {
 public:
  DelayedCalls(const Time& time, std::function<void(std::string_view)> log) : time_(time), log_(std::move(log)) {}

  void invoke(Behaviour& owner, std::string op, float delay, Value arg);
  // Every pending call of `op` on `owner` (every call at all for an empty `op`).
  void cancel(Behaviour& owner, std::string_view op);
  bool is_invoking(const Behaviour& owner, std::string_view op) const;
  void destroy(Object& o, float delay);

  // Runs the calls that are due, earliest first and in the order they were made.
  void run_due_invokes();
  void run_due_destroys();

 private:
  struct Invoke {
    Behaviour* owner;
    LifeTokenPtr token;
    std::string op;
    double at;
    Value arg;
    uint64_t order;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double at;
  };

  const Time& time_;
  std::function<void(std::string_view)> log_;
  std::vector<Invoke> invokes_;
  uint64_t invoke_order_ = 0;
  std::vector<DelayedDestroy> delayed_destroys_;
};

}  // namespace tl
