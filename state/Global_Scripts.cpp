#include "state/Global_Scripts.h"

#include "platform/core/ContentRegistry.h"
#include "platform/core/TypeInfo.h"

void Global_Scripts::reset_for_new_run() {
  CurrLevelIndex = tl::ContentRegistry::content_sizes().levels - 1;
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
