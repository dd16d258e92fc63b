/*
 * Turns a catalogue key into an object in a scene through a queue of jobs. instantiate() adds a
 * job and hands back a shared handle, process() counts the job down, collects what prepare made
 * and runs build, and the caller learns the outcome from the handle's status. clear() and
 * drop_scene() empty the queue early; handles of jobs dropped that way keep status None.
 */
#include "platform/core/AssetLoader.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Scene.h"

namespace tl {

AssetLoader::~AssetLoader() { clear(); }

void AssetLoader::clear() {
  // Finish worker jobs before the builders they use go away.
  for (auto& j : jobs_)
    if (j.worker && j.worker->valid()) j.worker->wait();
  jobs_.clear();
}

AssetHandlePtr AssetLoader::instantiate(std::string_view key, Scene* scene) {
  auto h = std::make_shared<AssetHandle>();
  h->key = std::string(key);
  auto it = assets_.find(key);
  if (it == assets_.end()) {
    h->status = AssetStatus::Failed;
    log_("asset \"" + std::string(key) + "\" is not in the catalogue");
    return h;
  }
  Job job;
  job.handle = h;
  // A std::map does not move its elements, so this pointer stays good when more assets are
  // registered.
  job.builder = &it->second;
  job.frames_left = frames_delay;
  job.scene = scene;
  if (it->second.prepare) {
    job.worker = std::make_shared<std::future<std::shared_ptr<void>>>();
    if (worker_threads) {
      *job.worker = std::async(std::launch::async, it->second.prepare);
    } else {
      std::promise<std::shared_ptr<void>> p;
      try {
        p.set_value(it->second.prepare());
      } catch (...) {
        // Kept in the future so that a failing prepare surfaces in process(), just as it does from
        // a worker thread.
        p.set_exception(std::current_exception());
      }
      *job.worker = p.get_future();
    }
  }
  jobs_.push_back(std::move(job));
  return h;
}

void AssetLoader::drop_scene(const Scene* scene) {
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                             [&](Job& j) {
                               if (j.scene != scene) return false;
                               if (j.worker && j.worker->valid()) j.worker->wait();
                               return true;
                             }),
              jobs_.end());
}

void AssetLoader::process(Scene* active) {
  for (size_t i = 0; i < jobs_.size();) {
    Job& j = jobs_[i];
    // With frames_delay at 2, the first call leaves 1 and waits; the second reaches 0 and goes on.
    if (--j.frames_left > 0) {
      ++i;
      continue;
    }
    std::shared_ptr<void> prepared;
    if (j.worker) {
      if (!deterministic && j.worker->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        ++i;
        continue;
      }
      try {
        prepared = j.worker->get();
      } catch (const std::exception& e) {
        j.handle->status = AssetStatus::Failed;
        log_("asset \"" + j.handle->key + "\" failed: " + e.what());
        jobs_.erase(jobs_.begin() + static_cast<long>(i));
        continue;
      }
    }
    // Copied out because the erase below invalidates j, and build may queue more jobs and so move
    // the vector's storage.
    AssetHandlePtr h = j.handle;
    const AssetBuilder* builder = j.builder;
    Scene* scene = j.scene;
    jobs_.erase(jobs_.begin() + static_cast<long>(i));
    // The piece is dropped without a failure: its handle stays at None.
    if (!scene || scene != active) continue;
    try {
      Scene::Batch batch(*scene);
      Object& o = builder->build(*scene, prepared);
      h->result = Ref<Object>(&o);
      h->status = AssetStatus::Succeeded;
    } catch (const std::exception& e) {
      h->status = AssetStatus::Failed;
      log_("asset \"" + h->key + "\" failed: " + e.what());
    }
  }
}

}  // namespace tl
