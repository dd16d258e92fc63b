#pragma once
// What a struck hit receiver learns about the bullet that struck it.
#include "platform/core/Object.h"

namespace tl {

class ShotSource {
 public:
  virtual ~ShotSource() = default;
  virtual Object& shot_object() const = 0;
  // Where the flight started; shot distances are measured from here.
  virtual Vec3 shot_origin() const = 0;
  virtual int shot_damage() const = 0;
  virtual int shot_hit_force() const = 0;
  Vec3 shot_direction() const { return shot_object().forward(); }
};

}  // namespace tl
