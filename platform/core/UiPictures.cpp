/*
 * Keeps one table of pictures by name for the whole process, guarded by a mutex. Lookups share
 * ownership, so a picture already handed out outlives its replacement under the same name.
 */
#include "platform/core/UiPictures.h"

#include <map>
#include <mutex>

namespace tl {
namespace {

struct Store {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const UiPicture>> pictures;
};
Store& store() {
  static Store s;
  return s;
}

}  // namespace

void set_ui_picture(const std::string& name, std::shared_ptr<const UiPicture> picture) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.pictures[name] = std::move(picture);
}

std::shared_ptr<const UiPicture> find_ui_picture(const std::string& name) {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.pictures.find(name);
  return it == s.pictures.end() ? nullptr : it->second;
}

}  // namespace tl
