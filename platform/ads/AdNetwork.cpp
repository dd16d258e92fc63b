/*
 * Gives the unscaled width and height of each ad format.
 */
#include "platform/ads/AdNetwork.h"

namespace tl {

int ad_width(AdSize s) { return s == AdSize::Banner ? 320 : 300; }
int ad_height(AdSize s) { return s == AdSize::Banner ? 50 : 250; }

}  // namespace tl
