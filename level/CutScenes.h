#pragma once
// The opening cut scene's controller: picks the level's animal, flock and camera pose,
// fills the animal's name and weight into the HUD and releases the time freeze.
#include <vector>

#include "platform/core/Engine.h"
#include "state/GameState.h"

class CutScenes : public tl::Behaviour {
  TL_COMPONENT(CutScenes, tl::Behaviour)
 public:
  tl::Ref<tl::Object> CutsceneMainCamera;
  std::vector<tl::Ref<tl::Object>> CameraPositions;  // one pose per level
  std::vector<tl::Ref<tl::Object>> TotalAnimals;     // one inactive animal per level
  std::vector<tl::Ref<tl::Object>> TotalBirds;       // one flock pose per level
  tl::Ref<tl::Object> CutSceneBirds;

  static inline tl::Ref<CutScenes>& instance = game_run.CutScenes_instance;

  void on_created() override;
  void on_first_frame() override;
};
