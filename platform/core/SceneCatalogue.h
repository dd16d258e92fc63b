#pragma once
// The scenes in the build: each one's name, build position and builder, in build order.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tl {

class Scene;
using SceneBuilder = std::function<void(Scene&)>;

class SceneCatalogue {
 public:
  struct Entry {
    std::string name;
    int build_index;
    SceneBuilder builder;
  };
  // A name already in the build takes the new position and builder.
  void add(std::string name, int build_index, SceneBuilder builder);
  const Entry* find(std::string_view name) const;
  // The name at a build position; empty when there is none.
  std::string name_at(int build_index) const;
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::string> names_;  // in build order
};

}  // namespace tl
