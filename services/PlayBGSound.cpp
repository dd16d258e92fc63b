/*
 * Plays BGSound through the AudioSource that get() finds, and does nothing if either is missing.
 */
#include "services/PlayBGSound.h"

TL_DESCRIBE(PlayBGSound) { t.field("BGSound", &PlayBGSound::BGSound).op("ActiveBGSound", &PlayBGSound::ActiveBGSound); }

void PlayBGSound::ActiveBGSound() {
  if (auto* src = get<tl::AudioSource>(); src && BGSound) src->play_one_shot(BGSound);
}
