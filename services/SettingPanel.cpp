/*
 * Turns the slider's position into the engine's quality level, and flips the audio listener's
 * pause together with issound, a reference into the shared run state.
 */
#include "services/SettingPanel.h"

#include <algorithm>
#include <string>

TL_DESCRIBE(SettingPanel) {
  t.field("MySLider", &SettingPanel::MySLider)
      .static_field("issound", &SettingPanel::issound)
      .op("QualityFun", &SettingPanel::QualityFun)
      .op("Soundfun", &SettingPanel::Soundfun);
}

void SettingPanel::QualityFun() {
  if (!MySLider) return;
  // Like the engine's own setter, a level outside the list lands on its nearest end.
  const int top = std::max(0, static_cast<int>(engine().quality.names.size()) - 1);
  // The cast drops the fraction, so 1.9 selects level 1. An empty name list gives top 0, which
  // keeps the clamp's bounds in order.
  const int level = std::clamp(static_cast<int>(MySLider->value()), 0, top);
  engine().quality.level = level;
  log(std::to_string(level));
}

void SettingPanel::Soundfun() {
  if (issound) {
    engine().audio_listener.pause = false;
    issound = false;
  } else {
    issound = true;
    engine().audio_listener.pause = true;
  }
}
