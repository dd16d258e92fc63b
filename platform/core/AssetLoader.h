#pragma once
// Addressed pieces ("RandomAnimals", "Environment" ...) built asynchronously: the heavy,
// world-free part may run on a worker thread, the piece is attached to the scene that
// asked for it on the main thread a few frames later, and a scene that is left takes its
// unfinished pieces with it.
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace tl {

class Scene;

enum class AssetStatus { None = 0, Succeeded = 1, Failed = 2 };
struct AssetHandle {
  std::string key;
  AssetStatus status = AssetStatus::None;
  Ref<Object> result;
  bool is_valid = true;
};
using AssetHandlePtr = std::shared_ptr<AssetHandle>;

struct AssetBuilder {
  // Heavy, world-free work; may run on a worker thread.
  std::function<std::shared_ptr<void>()> prepare;
  // Builds the piece into the scene on the main thread from what prepare produced.
  std::function<Object&(Scene&, std::shared_ptr<void>)> build;
};

class AssetLoader {
 public:
  explicit AssetLoader(std::function<void(std::string_view)> log) : log_(std::move(log)) {}
  ~AssetLoader();

  void register_asset(std::string key, AssetBuilder builder) { assets_[std::move(key)] = std::move(builder); }
  // Starts building a piece for `scene`; the handle fails at once for an unknown key.
  AssetHandlePtr instantiate(std::string_view key, Scene* scene);
  // Once a frame: attaches the pieces that are due to the scene still active.
  void process(Scene* active);
  // Drops the pieces of a scene being left, waiting for their workers.
  void drop_scene(const Scene* scene);
  // Drops every piece, waiting for their workers.
  void clear();

  int frames_delay = 2;        // frames a piece takes to arrive
  bool worker_threads = true;
  // A piece arrives on exactly its frame, waiting for its worker if need be: headless runs
  // and tests stay reproducible. The window turns it off so a slow piece never stalls a frame.
  bool deterministic = true;

 private:
  struct Job {
    AssetHandlePtr handle;
    const AssetBuilder* builder;
    int frames_left;
    std::shared_ptr<std::future<std::shared_ptr<void>>> worker;
    Scene* scene;
  };
  std::function<void(std::string_view)> log_;
  std::map<std::string, AssetBuilder, std::less<>> assets_;
  std::vector<Job> jobs_;
};

}  // namespace tl
