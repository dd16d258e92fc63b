/*
 * Registers the detector without fields or operations; its presence is what counts.
 */
#include "platform/shooting/ActionDetector.h"

namespace tl {

TL_DESCRIBE(ActionDetector) {}

}  // namespace tl
