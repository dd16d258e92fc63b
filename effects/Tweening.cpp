/*
 * Acts on the first entry of Buttons alone: enabling eases its local x to 0 over half a second,
 * disabling puts x at 1.8 at once.
 */
#include "effects/Tweening.h"

#include "platform/core/Tween.h"

TL_DESCRIBE(Tweening) { t.field("Buttons", &Tweening::Buttons); }

void Tweening::on_enabled() {
  if (!Buttons.empty() && Buttons[0]) scene().system<tl::TweenSystem>().move_local_axis(*Buttons[0], 0, 0.0f, 0.5f, tl::Ease::OutElastic);
  log("enable");
}

void Tweening::on_disabled() {
  if (!Buttons.empty() && Buttons[0]) {
    tl::Object& b = *Buttons[0];
    tl::Vec3 p = b.position();
    b.set_position({1.8f, p.y, p.z});
  }
  log("disable");
}
