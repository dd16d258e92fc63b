#pragma once
// Dresses the gameplay scene for the chosen environment: sky, the scope's reflection,
// the snow ambience, and the thermal button once the HUD exists.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "state/GameState.h"

class Game_Handler : public tl::Behaviour {
  TL_COMPONENT(Game_Handler, tl::Behaviour)
 public:
  // Chosen in the selection scene; false (forest) until a player picks snow.
  static inline bool& Snow = game_run.Snow;

  std::vector<tl::MaterialPtr> skyboxes;  // 0 snow, 1 forest
  tl::Ref<tl::Object> SnowSound;
  tl::MaterialPtr ScopeMaterial;
  std::vector<std::string> ScopeCupemap;  // 0 snow, 1 forest
  tl::Ref<tl::Object> InfraredBtn;

  void on_created() override;
  void on_first_frame() override;
};
