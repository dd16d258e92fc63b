/*
 * Below a time scale of 0.01 it steps the particles itself by unscaled time; at higher scales it
 * leaves them alone.
 */
#include "effects/UnscaledTimeParticle.h"

TL_DESCRIBE(UnscaledTimeParticle) { t.field("particleSystem", &UnscaledTimeParticle::particleSystem); }

void UnscaledTimeParticle::on_frame() {
  const tl::Time& time = engine().time();
  if (time.time_scale < 0.01f && particleSystem) particleSystem->simulate(time.unscaled_delta_time, true, false);
}
