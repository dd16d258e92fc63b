/*
 * Forwards slow-motion requests to the time controller when one is set, and registers itself as
 * the shared instance on its first frame, which is how bulletRayHit reaches that controller.
 */
#include "shooting/bulletDetector.h"

#include "shooting/follow.h"

void bulletDetector::slowMotionNow(float timeValue, float duration) {
  if (time) time->DoSlowotion(timeValue, duration);
}

void bulletDetector::TimeReset() {
  if (time) time->DoSlowotion(1, 0.1f);
}

// Copies the field either way, so a false value also ends a follow in progress.
void bulletDetector::chkFunction() { follow::followChk = folowChkSecond; }

void bulletDetector::Inetialize() {
  if (ActionPresets) ActionPresets->initialize();
}

void bulletDetector::on_first_frame() {
  instance = this;
  Inetialize();
}

TL_DESCRIBE(bulletDetector) {
  t.field("folowChkSecond", &bulletDetector::folowChkSecond)
      .op("TimeReset", &bulletDetector::TimeReset)
      .op("chkFunction", &bulletDetector::chkFunction)
      .op("Inetialize", &bulletDetector::Inetialize);
}
