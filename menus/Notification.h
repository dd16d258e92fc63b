#pragma once
// A list of subscribers called in subscription order; each keyed by its owner so it
// can leave again.
#include <functional>
#include <utility>
#include <vector>

namespace menus {

template <class... Args>
class Notification {
 public:
  void subscribe(const void* owner, std::function<void(Args...)> fn) { subs_.emplace_back(owner, std::move(fn)); }
  void unsubscribe(const void* owner) {
    std::erase_if(subs_, [owner](const auto& s) { return s.first == owner; });
  }
  void raise(Args... args) const {
    auto copy = subs_;  // a handler may unsubscribe
    for (auto& s : copy) s.second(args...);
  }
  size_t size() const { return subs_.size(); }

 private:
  std::vector<std::pair<const void*, std::function<void(Args...)>>> subs_;
};

}  // namespace menus
