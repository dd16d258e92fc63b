/*
 * Scales each turn by delta time, so frame rate doesn't change the speed.
 */
#include "effects/Rotate.h"

TL_DESCRIBE(Rotate) { t.field("speed", &Rotate::speed); }

void Rotate::on_frame() { object().rotate({0, static_cast<float>(speed) * engine().time().delta_time, 0}, tl::Space::Self); }
