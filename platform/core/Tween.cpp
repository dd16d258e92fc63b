/*
 * Animates object transforms over time. Each starter method queues an item with its target, end
 * value, duration and ease; after_frame reads the start value on the item's first update, writes
 * the eased value each frame and drops the item when its time is up or its target is gone. Items
 * are applied in the order they were added, so of two tweens on the same property the later one
 * wins. Completion callbacks run after the update and the erase.
 */
#include "platform/core/Tween.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace tl {

float ease(Ease e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InOutSine:
      // Slow at both ends: t = 0.25 gives about 0.146, t = 0.5 gives 0.5.
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::OutElastic: {
      // The ends are returned exactly, as the formula gives about 1.0005 at t = 1. In between it
      // overshoots: t = 0.1 gives 0.5 * 0.5 + 1 = 1.25.
      if (t == 0 || t == 1) return t;
      const float c4 = (2 * kPi) / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
  }
  return t;
}

TweenSystem::Id TweenSystem::add(Item it) {
  // Ids count up from 1, so a kept id of an ended tween matches no later one.
  it.id = next_++;
  items_.push_back(std::move(it));
  return items_.back().id;
}

namespace {
template <class ItemT, class KindT>
ItemT start_item(Object& o, KindT kind, float time, Ease e) {
  ItemT it{};
  it.target = o.ref();
  it.kind = kind;
  it.time = time;
  it.ease = e;
  return it;
}
}  // namespace

TweenSystem::Id TweenSystem::move(Object& o, Vec3 to, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::Move, time, e);
  it.to = to;
  return add(std::move(it));
}
TweenSystem::Id TweenSystem::move_local(Object& o, Vec3 to, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::MoveLocal, time, e);
  it.to = to;
  return add(std::move(it));
}
TweenSystem::Id TweenSystem::move_local_axis(Object& o, int axis, float to, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::LocalAxis, time, e);
  it.axis = axis;
  it.to = {to, to, to};
  return add(std::move(it));
}
TweenSystem::Id TweenSystem::look_at(Object& o, Vec3 target, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::LookAt, time, e);
  it.to = target;
  return add(std::move(it));
}
TweenSystem::Id TweenSystem::rotate_local(Object& o, Quat to, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::RotateLocal, time, e);
  it.qto = to;
  return add(std::move(it));
}
TweenSystem::Id TweenSystem::scale(Object& o, Vec3 to, float time, Ease e) {
  Item it = start_item<Item>(o, Kind::Scale, time, e);
  it.to = to;
  return add(std::move(it));
}

void TweenSystem::on_complete(Id id, std::function<void()> f) {
  // Replaces an earlier callback; an id that has ended is ignored.
  for (auto& it : items_)
    if (it.id == id) it.done = std::move(f);
}

void TweenSystem::cancel(Object& o) {
  // The callback goes with the item and does not run.
  std::erase_if(items_, [&](const Item& it) { return it.target.get() == &o; });
}
void TweenSystem::cancel(Id id) {
  std::erase_if(items_, [&](const Item& it) { return it.id == id; });
}
bool TweenSystem::is_tweening(const Object& o) const {
  for (auto& it : items_)
    if (it.target.get() == &o) return true;
  return false;
}

void TweenSystem::after_frame(float dt) {
  std::vector<std::function<void()>> finished;
  for (auto& it : items_) {
    Object* o = it.target.get();
    if (!o) continue;
    if (!it.started) {
      it.started = true;
      it.from = it.kind == Kind::Move ? o->position() : it.kind == Kind::Scale ? o->local_scale : o->local_position;
      it.qfrom = it.kind == Kind::LookAt ? o->rotation() : o->local_rotation;
      // The direction is fixed here, so later movement of the object does not re-aim it.
      if (it.kind == Kind::LookAt) it.qto = Quat::look_rotation(it.to - o->position());
    }
    it.elapsed += dt;
    // A zero or negative time finishes on the first update.
    float u = it.time > 0 ? it.elapsed / it.time : 1;
    float k = ease(it.ease, u);
    switch (it.kind) {
      case Kind::Move:
        o->set_position(it.from + (it.to - it.from) * k);
        break;
      case Kind::MoveLocal:
        o->local_position = it.from + (it.to - it.from) * k;
        break;
      case Kind::LocalAxis: {
        // Starts from the current position and changes one coordinate, so tweens on different axes
        // can run together.
        Vec3 p = o->local_position;
        float f = it.from[it.axis];
        float v = f + (it.to.x - f) * k;
        if (it.axis == 0) p.x = v;
        else if (it.axis == 1) p.y = v;
        else p.z = v;
        o->local_position = p;
        break;
      }
      case Kind::LookAt:
        o->set_rotation(Quat::slerp(it.qfrom, it.qto, k));
        break;
      case Kind::RotateLocal:
        o->local_rotation = Quat::slerp(it.qfrom, it.qto, k);
        break;
      case Kind::Scale:
        o->local_scale = it.from + (it.to - it.from) * k;
        break;
    }
    // Moved out and called after the loop, since a callback may add or cancel tweens and so change
    // items_.
    if (u >= 1 && it.done) finished.push_back(std::move(it.done));
  }
  std::erase_if(items_, [](const Item& it) { return !it.target || (it.time > 0 ? it.elapsed >= it.time : true); });
  for (auto& f : finished) f();
}

}  // namespace tl
