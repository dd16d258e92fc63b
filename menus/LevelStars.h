#pragma once
// The star objects of one level button on the level list.
#include <string>
#include <vector>

#include "platform/core/Object.h"

struct LevelStars {
  std::string LevelNo;
  std::vector<tl::Ref<tl::Object>> TotalStars;
};
