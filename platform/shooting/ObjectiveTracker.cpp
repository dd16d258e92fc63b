/*
 * Each reported kill raises `killed` and redraws the label as killed/total, for example "3/10",
 * while creation publishes the object through `instance` and draws the starting value.
 */
#include "platform/shooting/ObjectiveTracker.h"

#include <string>

namespace tl {

void ObjectiveTracker::on_created() {
  instance = this;
  refresh();
}

void ObjectiveTracker::enemy_killed() {
  ++killed;
  refresh();
}

void ObjectiveTracker::refresh() {
  if (kills_text) kills_text->text = std::to_string(killed) + "/" + std::to_string(enemy_count);
}

TL_DESCRIBE(ObjectiveTracker) {
  t.field("enemy_count", &ObjectiveTracker::enemy_count)
      .field("killed", &ObjectiveTracker::killed)
      .op("enemy_killed", &ObjectiveTracker::enemy_killed);
}

}  // namespace tl
