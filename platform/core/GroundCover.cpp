#include "platform/core/GroundCover.h"

namespace tl {

TL_DESCRIBE(GroundCover) {}

}  // namespace tl
