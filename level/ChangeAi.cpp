/*
 * Replaces its animal with another model once the player comes within max_followdistance. The
 * distance is measured each frame, and the swap reuses the animal's position, rotation and parent
 * before destroying it.
 */
#include "level/ChangeAi.h"

#include "level/PlayerLookup.h"

TL_DESCRIBE(ChangeAi) {
  t.field("navAgent", &ChangeAi::navAgent)
      .field("distance", &ChangeAi::distance)
      .field("AggrasiveModel", &ChangeAi::AggrasiveModel)
      .field("Target", &ChangeAi::Target)
      .field("max_followdistance", &ChangeAi::max_followdistance)
      .op("InstiateAggrasiveAnimal", &ChangeAi::InstiateAggrasiveAnimal);
}

void ChangeAi::on_first_frame() {
  navAgent = get<tl::NavMeshAgent>();
  find_player(engine(), Target);
}

void ChangeAi::on_frame() {
  // Looked up again each frame, so a player absent at the start can still be found; until then
  // nothing is swapped.
  tl::Object* player = find_player(engine(), Target);
  if (!player) return;
  distance = tl::distance(player->position(), object().position());
  if (distance < max_followdistance) {
    if (navAgent && !navAgent->enabled()) navAgent->set_enabled(true);
    InstiateAggrasiveAnimal();
  }
}

void ChangeAi::InstiateAggrasiveAnimal() {
  // Once this animal is on its way out it has already been replaced.
  if (object().destroyed()) return;
  if (AggrasiveModel) scene().instantiate(*AggrasiveModel, object().position(), object().rotation(), object().parent());
  scene().destroy(object());
}
