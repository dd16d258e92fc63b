#pragma once
// Tweens: move an object to a point, turn it to look at a point, or move one local
// coordinate with an elastic ease, over a time in scaled seconds.
#include <functional>
#include <vector>

#include "platform/core/Scene.h"

namespace tl {

enum class Ease { Linear, InOutSine, OutElastic, OutQuad };

float ease(Ease e, float t);

class TweenSystem : public SceneSystem {
 public:
  explicit TweenSystem(Scene& s) : scene_(s) {}
  using Id = uint64_t;
  Id move(Object& o, Vec3 to, float time, Ease e = Ease::InOutSine);
  Id move_local(Object& o, Vec3 to, float time, Ease e = Ease::InOutSine);
  // Moves one local coordinate (0 = x, 1 = y, 2 = z).
  Id move_local_axis(Object& o, int axis, float to, float time, Ease e = Ease::OutElastic);
  Id look_at(Object& o, Vec3 target, float time, Ease e = Ease::InOutSine);
  Id rotate_local(Object& o, Quat to, float time, Ease e = Ease::InOutSine);
  Id scale(Object& o, Vec3 to, float time, Ease e = Ease::OutQuad);
  void on_complete(Id id, std::function<void()> f);
  void cancel(Object& o);
  void cancel(Id id);
  bool is_tweening(const Object& o) const;
  void after_frame(float dt) override;

 private:
  enum class Kind { Move, MoveLocal, LocalAxis, LookAt, RotateLocal, Scale };
  struct Item {
    Id id;
    Ref<Object> target;
    Kind kind;
    Vec3 from, to;
    Quat qfrom, qto;
    int axis = 0;
    float time, elapsed = 0;
    Ease ease;
    bool started = false;
    std::function<void()> done;
  };
  Id add(Item it);
  Scene& scene_;
  std::vector<Item> items_;
  Id next_ = 1;
};

}  // namespace tl
