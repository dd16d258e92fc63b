/*
 * Keeps a list of named calls and a list of destroys, and checks both against the clock when asked
 * to run what is due. invoke() stamps a call with its due time, its owner's life token and a
 * running number; the token tells whether the raw owner pointer may still be followed.
 */
#include "platform/core/DelayedCalls.h"

#include <algorithm>

#include "platform/core/Scene.h"

namespace tl {

void DelayedCalls::invoke(Behaviour& owner, std::string op, float delay, Value arg) {
  invokes_.push_back({&owner, owner.life_token(), std::move(op), time_.time + std::max(0.0f, delay), std::move(arg),
                      invoke_order_++});
}

void DelayedCalls::cancel(Behaviour& owner, std::string_view op) {
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                [&](const Invoke& i) { return i.owner == &owner && (op.empty() || i.op == op); }),
                 invokes_.end());
}

bool DelayedCalls::is_invoking(const Behaviour& owner, std::string_view op) const {
  for (auto& i : invokes_)
    if (i.owner == &owner && i.token->alive && (op.empty() || i.op == op)) return true;
  return false;
}

void DelayedCalls::run_due_invokes() {
  if (invokes_.empty()) return;
  // Due calls are moved out before the first one runs, since a call may schedule others and change
  // invokes_. One added with delay 0 waits for the next run.
  std::vector<Invoke> due;
  for (auto it = invokes_.begin(); it != invokes_.end();) {
    // The 1e-6 below absorbs rounding: a call due at 2.5 runs when the clock reads 2.4999995.
    if (!it->token->alive) {
      it = invokes_.erase(it);
    } else if (time_.time + 1e-6 >= it->at) {
      due.push_back(std::move(*it));
      it = invokes_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Invoke& a, const Invoke& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  for (auto& i : due) {
    // Checked again because an earlier call in this batch may have ended the owner's life.
    if (!i.token->alive) continue;
    if (!i.owner->call(i.op, i.arg)) log_("no operation \"" + i.op + "\" on " + i.owner->type().name);
  }
}

void DelayedCalls::destroy(Object& o, float delay) { delayed_destroys_.push_back({Ref<Object>(&o), time_.time + delay}); }

void DelayedCalls::run_due_destroys() {
  for (auto it = delayed_destroys_.begin(); it != delayed_destroys_.end();) {
    if (!it->target) {
      it = delayed_destroys_.erase(it);
    } else if (time_.time + 1e-6 >= it->at) {
      // Read before the erase, which destroys the entry holding the reference.
      Object* o = it->target.get();
      it = delayed_destroys_.erase(it);
      o->scene()->destroy(*o);
    } else {
      ++it;
    }
  }
}

}  // namespace tl
