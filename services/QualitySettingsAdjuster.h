#pragma once
// Lowers the rendered resolution step by step while gameplay runs below 20 frames per
// second, remembers the reduced size for the next launch, and restores the native size
// in the main menu.
#include "platform/core/Engine.h"

class QualitySettingsAdjuster : public tl::Behaviour {
  TL_COMPONENT(QualitySettingsAdjuster, tl::Behaviour)
 public:
  enum class SceneType { Mainmenu = 0, Gameplay = 1 };

  SceneType thisSceneType = SceneType::Gameplay;
  float currentFrameRate = 0;
  float timerForFPS_Low = 3;
  float updateRate = 1;
  float accum = 0;
  int32_t frames = 0;
  float timeleft = 0;
  int32_t counter = 0;
  float timer = 0;
  float screenWidth = 0, screenHeight = 0;

  void UseOptimalResolution();
  void UseOriginalResolution();
  void QualityChange();
  void ResetTimeLeft();
  void AdjustResolution();

  void on_created() override;
  void on_first_frame() override;
  void on_frame() override;
};
