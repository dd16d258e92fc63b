/*
 * Registers the effect's data and raises a negative lifetime to zero on validation.
 */
#include "level/HitEffect.h"

TL_DESCRIBE(HitEffect) {
  t.field("Effect", &HitEffect::Effect).field("DestroyAfter", &HitEffect::DestroyAfter).op("OnValidate", &HitEffect::OnValidate);
}

void HitEffect::OnValidate() {
  if (DestroyAfter < 0) DestroyAfter = 0;
}
