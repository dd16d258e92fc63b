/*
 * Ties the icon's active state to this component's enabled state; an unset icon is ignored.
 */
#include "services/AdIcon_Handler.h"

TL_DESCRIBE(AdIcon_Handler) { t.field("AdIcon", &AdIcon_Handler::AdIcon); }

void AdIcon_Handler::on_enabled() {
  if (AdIcon) AdIcon->set_active(true);
}

void AdIcon_Handler::on_disabled() {
  if (AdIcon) AdIcon->set_active(false);
}
