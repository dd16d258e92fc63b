#pragma once
// Scenes and addressed pieces register themselves here from the content layer's static
// initialisers; the application installs them into its engine.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tl {

// How many levels and rifles the content's data files hold.
struct ContentSizes {
  int levels = 0;
  int rifles = 0;
};

class ContentRegistry {
 public:
  struct SceneEntry {
    std::string name;
    int build_index;
    SceneBuilder builder;
  };
  struct AssetEntry {
    std::string key;
    AssetBuilder builder;
  };
  static std::vector<SceneEntry>& scenes() {
    static std::vector<SceneEntry> v;
    return v;
  }
  static std::vector<AssetEntry>& assets() {
    static std::vector<AssetEntry> v;
    return v;
  }
  static bool add_scene(std::string name, int build_index, SceneBuilder b) {
    scenes().push_back({std::move(name), build_index, std::move(b)});
    return true;
  }
  static bool add_asset(std::string key, AssetBuilder b) {
    assets().push_back({std::move(key), std::move(b)});
    return true;
  }
  // The content layer says how to read its data files; the first question reads them
  // (and throws if one has a bad entry). Without content, everything is 0.
  static bool set_content_sizes(std::function<ContentSizes()> read) {
    sizes_reader() = std::move(read);
    return true;
  }
  static const ContentSizes& content_sizes() {
    static const ContentSizes sizes = sizes_reader() ? sizes_reader()() : ContentSizes{};
    return sizes;
  }
  static void install(Engine& e) {
    for (auto& s : scenes()) e.register_scene(s.name, s.build_index, s.builder);
    for (auto& a : assets()) e.register_asset(a.key, a.builder);
  }
  // The game's content in an engine that runs with no player (tests, benchmarks, the
  // gallery): this store and device, the log not echoed, assets loaded on this thread.
  // Set the device's overrides first: the content may read them as it installs.
  static void install_headless(Engine& e, Store& store, Device& device) {
    e.echo_log = false;
    e.store = &store;
    e.device = &device;
    e.assets().worker_threads = false;
    install(e);
  }

 private:
  static std::function<ContentSizes()>& sizes_reader() {
    static std::function<ContentSizes()> f;
    return f;
  }
};

// Build positions of the six scenes.
namespace build_position {
constexpr int kSplash = 0;
constexpr int kMainMenu = 1;
constexpr int kLevelSelection = 2;
constexpr int kGunSelection = 3;
constexpr int kGamePlay = 4;
constexpr int kProfilePanel = 5;
}  // namespace build_position

}  // namespace tl

#define TL_CONCAT_INNER(a, b) a##b
#define TL_CONCAT(a, b) TL_CONCAT_INNER(a, b)
// Registers a scene builder: TL_REGISTER_SCENE("Game_Play", build_position::kGamePlay, build_game_play);
#define TL_REGISTER_SCENE(name, index, fn) \
  static const bool TL_CONCAT(tl_scene_reg_, __LINE__) = ::tl::ContentRegistry::add_scene(name, index, fn)
#define TL_REGISTER_ASSET(key, builder) \
  static const bool TL_CONCAT(tl_asset_reg_, __LINE__) = ::tl::ContentRegistry::add_asset(key, builder)
