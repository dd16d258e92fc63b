/*
 * Switches the icon off on each enable and never switches it back on.
 */
#include "services/AdIcon_off.h"

TL_DESCRIBE(AdIcon_off) { t.field("AdIcon", &AdIcon_off::AdIcon); }

void AdIcon_off::on_enabled() {
  if (AdIcon) AdIcon->set_active(false);
}
