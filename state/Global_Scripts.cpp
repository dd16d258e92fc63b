#include "state/Global_Scripts.h"

#include "platform/core/TypeInfo.h"

int Global_Scripts::CurrLevelIndex = 19;
bool Global_Scripts::timeOver = false;
bool Global_Scripts::GameStarted = false;

void Global_Scripts::reset_for_new_run() {
  CurrLevelIndex = 19;
  timeOver = false;
  GameStarted = false;
}

namespace {
// Not a component, but scripts and dumps read and set its statics by name like any class.
const bool registered = [] {
  static tl::TypeInfo info;
  info.name = "Global_Scripts";
  tl::TypeBuilder b(info);
  b.static_field("CurrLevelIndex", &Global_Scripts::CurrLevelIndex)
      .static_field("timeOver", &Global_Scripts::timeOver)
      .static_field("GameStarted", &Global_Scripts::GameStarted);
  tl::TypeRegistry::get().add(&info);
  return true;
}();
}  // namespace
