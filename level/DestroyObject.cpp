/*
 * Looks up the body's animation on the first frame, sets the death clip's speed and schedules the
 * removal.
 */
#include "level/DestroyObject.h"

TL_DESCRIBE(DestroyObject) {
  t.field("anim", &DestroyObject::anim).field("animationSpeed", &DestroyObject::animationSpeed);
}

void DestroyObject::on_first_frame() {
  anim = get<tl::Animation>();
  if (anim)
    if (auto* s = anim->state("deer_died")) s->speed = animationSpeed;
  scene().destroy(object(), 5);
}
