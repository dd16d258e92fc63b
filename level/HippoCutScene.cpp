/*
 * Plays the water effect when ActivePart is called and stops it two seconds later through a
 * delayed Stop.
 */
#include "level/HippoCutScene.h"

TL_DESCRIBE(HippoCutScene) {
  t.field("WaterEffect", &HippoCutScene::WaterEffect)
      .op("ActivePart", &HippoCutScene::ActivePart)
      .op("Stop", &HippoCutScene::Stop);
}

void HippoCutScene::ActivePart() {
  if (WaterEffect) WaterEffect->play();
  invoke("Stop", 2);
}

void HippoCutScene::Stop() {
  if (WaterEffect) WaterEffect->stop();
}
