#pragma once
// Counts the enemies of the scene's objective and shows the kills.
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"

namespace tl {

class ObjectiveTracker : public Behaviour {
  TL_COMPONENT(ObjectiveTracker, Behaviour)
 public:
  static inline Ref<ObjectiveTracker> instance;
  int enemy_count = 0;   // enemies of the objective
  int killed = 0;
  Ref<Text> kills_text;

  int remaining() const { return enemy_count > killed ? enemy_count - killed : 0; }
  void enemy_killed();
  void refresh();

  void on_created() override;
};

}  // namespace tl
