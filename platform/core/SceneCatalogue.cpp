/*
 * Keeps the scenes sorted by build index and finds them by linear search; adding a new name
 * re-sorts the entries and rebuilds the name list from them.
 */
#include "platform/core/SceneCatalogue.h"

#include <algorithm>

namespace tl {

void SceneCatalogue::add(std::string name, int build_index, SceneBuilder builder) {
  for (auto& e : entries_)
    if (e.name == name) {
      e.build_index = build_index;
      e.builder = std::move(builder);
      return;
    }
  entries_.push_back({name, build_index, std::move(builder)});
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.build_index < b.build_index; });
  names_.clear();
  for (auto& e : entries_) names_.push_back(e.name);
}

// The pointer is into the entry vector, so a later add can invalidate it.
const SceneCatalogue::Entry* SceneCatalogue::find(std::string_view name) const {
  for (auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

std::string SceneCatalogue::name_at(int build_index) const {
  for (auto& e : entries_)
    if (e.build_index == build_index) return e.name;
  return {};
}

}  // namespace tl
