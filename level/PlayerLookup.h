#pragma once
// The player, as the animals find it every frame: the object tagged "Player". A scene has
// exactly one, so the one found last time is kept while it is still that (alive, active
// and tagged "Player"), and the scene is searched only when it is not.
#include "platform/core/Engine.h"

inline tl::Object* find_player(tl::Engine& e, tl::Ref<tl::Object>& last) {
  if (tl::Object* p = last.get(); p && p->tag == "Player" && p->active_in_hierarchy()) return p;
  last = e.find_with_tag("Player");
  return last.get();
}
